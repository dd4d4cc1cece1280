// The shared launcher and helpers, under the names these tests use.
#pragma once

#include "engine_double.hpp"
#include "free_port.hpp"
#include "temp_folder.hpp"

namespace vorlane::double_engine::testing {

using vorlane::testing::DoubleProcess;
using vorlane::testing::DoubleServer;
using vorlane::testing::free_port;
using vorlane::testing::read_file;
using vorlane::testing::TempFolder;
using vorlane::testing::write_file;
inline constexpr const vorlane::testing::DoubleLimits& kLimits = vorlane::testing::kDoubleLimits;

}  // namespace vorlane::double_engine::testing
