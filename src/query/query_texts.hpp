#pragma once

// Every sentence the query subsystem writes for the user, in one place.
namespace vorlane::query::texts {

inline constexpr const char* kConnectFailed = "Could not connect to the engine: {}";
inline constexpr const char* kConnectTimedOut = "Timed out connecting to the engine.";

// Reasons after kConnectFailed that the connection itself gives.
inline constexpr const char* kAsksForPassword =
    "the engine asks for a password, and the workbench connects without one";
inline constexpr const char* kUnsupportedAuthentication =
    "the engine asks for an authentication method that the workbench does not support ({})";
inline constexpr const char* kClosedDuringStartup =
    "the engine closed the connection during start-up";
inline constexpr const char* kUnreadableStartup =
    "the engine answered with a message that could not be read";

// Failures of a statement that the server did not report itself.
inline constexpr const char* kNulInText =
    "Could not send the statement: it contains a NUL character, which the engine cannot receive.";
inline constexpr const char* kCopyUnsupported = "COPY statements are not supported here.";
inline constexpr const char* kConnectionClosed = "The engine closed the connection.";
inline constexpr const char* kConnectionFailed = "The connection to the engine failed: {}";
inline constexpr const char* kUnreadableMessage =
    "The engine sent a message that could not be read; the connection was closed.";
inline constexpr const char* kAbandoned = "The statement was abandoned.";

}  // namespace vorlane::query::texts
