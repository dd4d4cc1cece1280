#pragma once

// Every sentence the delegated agent's code (the ACP connection, the Copilot CLI's launch, the
// sessions and turns) shows or sends, in one place: here, in the lowest of those libraries, so
// that all of them reach it. Braces are filled with fmt; the agent's name is the display name of
// its description. The sentences the delegated path shares with the model path are the
// assistant's own (agent/agent_texts.hpp).

#include <string_view>

namespace vorlane::agent::delegate::texts {

// The connection's failures while a session starts.
inline constexpr std::string_view kDidNotAnswerInTime = "{} did not {} within {} seconds.";
inline constexpr std::string_view kStoppedWhileStarting = "{} stopped while starting.";
inline constexpr std::string_view kNotSignedIn = "{} is not signed in. {}";
inline constexpr std::string_view kCouldNotStartSession = "{} could not start a session: {}";
inline constexpr std::string_view kErrorWithoutMessage =
    "The agent reported an error without a message.";
// The agent's name, the reader's description.
inline constexpr std::string_view kUnreadableAnswer =
    "{} sent an answer that could not be read: {}";
inline constexpr std::string_view kLineTooLong =
    "{} sent a message larger than 16 MiB; the connection was closed.";

// The actions that the time-out sentence names.
inline constexpr std::string_view kActionAnswer = "answer";
inline constexpr std::string_view kActionOpenSession = "open a session";
inline constexpr std::string_view kActionChooseModel = "choose a model";

// The launch.
inline constexpr std::string_view kPathNotUnicode =
    "A path the engine is started with is not valid Unicode: {}";
inline constexpr std::string_view kConfigNotWritten =
    "Could not write the agent's configuration {}: {}";
inline constexpr std::string_view kToolNameRefused =
    "{} cannot be given the engine's tool \"{}\": a tool name may hold only letters, digits, "
    "'_', '.' and '-', at most 128 of them.";

// Opening a session.
inline constexpr std::string_view kNoSessionsFolder = "No folder for agent sessions is set up.";
inline constexpr std::string_view kSessionsFolderNotCreated =
    "Could not create the folder for agent sessions {}: {}";
inline constexpr std::string_view kProgramNotAFile =
    "The Copilot CLI location in Settings does not point to a file: {}. Correct it, or clear it "
    "to search PATH.";
inline constexpr std::string_view kNotOnPath =
    "The GitHub Copilot CLI was not found on PATH. Install it and run `copilot login`, or set "
    "its location in Settings.";
inline constexpr std::string_view kNotTheCli =
    "Only the Copilot CLI itself can be tried: {} is not an executable file named copilot given "
    "by its full path.";
inline constexpr std::string_view kProtocolMismatch =
    "{} speaks a version of the agent protocol this app does not ({}).";
inline constexpr std::string_view kNoProtocolVersion = "none";
inline constexpr std::string_view kFolderNotUnicode =
    "The folder for {} sessions is not valid Unicode: {}";
inline constexpr std::string_view kSessionWithoutId = "{} opened a session without an id.";
inline constexpr std::string_view kModelRefused =
    "{} could not use the model \"{}\": {}. Choose another in Settings, or clear it to use the "
    "agent's own choice.";

// The turn.
inline constexpr std::string_view kStoppedUnexpectedly = "{} stopped unexpectedly.";
inline constexpr std::string_view kReportedError = "{} reported an error: {}";
inline constexpr std::string_view kRequestLimitReached =
    "{} reached its limit of model requests for one turn. Ask again to continue.";
inline constexpr std::string_view kRefusalDetail = "The model declined to answer.";
inline constexpr std::string_view kRequestLimitDetail = "request limit";
inline constexpr std::string_view kCallWithoutResult = "{} reported no result for this call.";

// The agent's own requests and updates.
inline constexpr std::string_view kPermissionDeclined =
    "{} asked for permission to run \"{}\", which is not one of the engine's tools. It was "
    "declined.";
inline constexpr std::string_view kUnnamedTool = "something";
inline constexpr std::string_view kMethodNotFound = "Method not found";
inline constexpr std::string_view kNestedSubagent =
    "Stopped: a {} subagent started a subagent of its own, which usually means it could not do "
    "what it was asked. Ask again in smaller steps, or turn subagents off in Settings.";
inline constexpr std::string_view kTooManySubagents =
    "Stopped: {} started more than {} subagents in one turn. Ask for less at once, or turn "
    "subagents off in Settings.";
inline constexpr std::string_view kSubagentName = "subagent {}";
inline constexpr std::string_view kAgentInfoLine = "{}: {}";
inline constexpr std::string_view kUntitledTool = "tool";
inline constexpr std::string_view kSubagentTool = "subagent";
inline constexpr std::string_view kSubagentTaskArgument = "task";

// The chat command's delegated path.
inline constexpr std::string_view kSessionReplaced =
    "{}, so {} started a new session. It does not remember the earlier messages.";
inline constexpr std::string_view kSafetyModeChanged = "The safety mode changed";
inline constexpr std::string_view kPreviousSessionEnded = "The previous session ended";
inline constexpr std::string_view kAgentCli = "{} CLI";
inline constexpr std::string_view kProtocolName = "ACP {}";
inline constexpr std::string_view kNoAgentSession = "No agent session.";

}  // namespace vorlane::agent::delegate::texts
