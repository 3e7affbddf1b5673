// What a host program sets up once, before it serves.
#pragma once

namespace vt {

// Standard input and output in binary mode where the C runtime translates
// (Windows: otherwise a length holding 0x1A reads as the end of input and
// CR LF translation corrupts the rest).
void setBinaryStdio() noexcept;

// Windows: COM for the calling thread, for the error information members
// raise. Linux: nothing.
void startHostProcess() noexcept;

}  // namespace vt
