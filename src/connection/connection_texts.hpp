#pragma once

// Every sentence the connection subsystem writes for the user, in one place.
namespace vorlane::connection::texts {

// Why a readiness probe failed; the last one is shown when the engine never becomes ready.
inline constexpr const char* kShowVersionTimedOut = "SHOW VERSION did not answer in time.";
inline constexpr const char* kUnexpectedShowVersion = "SHOW VERSION returned an unexpected result.";

// {}: the folder, then the cause.
inline constexpr const char* kAuditFolderFailed = "Could not create the audit folder {}: {}";

}  // namespace vorlane::connection::texts
