// The host's standard input and output as byte streams (stdio_streams.cpp).
// What differs between the Windows and the Linux host is the platform's:
// the streams' binary mode and the process's start (platform/host_process.h),
// where the configuration comes from (platform/host_configuration.h).
#pragma once
#include "host/native/wire_message.h"
#include "platform/host_configuration.h"
#include "platform/host_process.h"

namespace vt::native {

// Standard input and output, switched to binary mode first, input unbuffered.
ByteSource& standardInput();
ByteSink& standardOutput();

}  // namespace vt::native
