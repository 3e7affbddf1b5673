// The exports a key-type module may have, with the shape of each call as
// the control makes it: which inputs it takes, which output and what buffer
// the control offers.
#pragma once
#include <span>
#include <string_view>

namespace vt::modcheck {

// How the output of an export is fetched.
enum class Shape {
  Query,   // size query with no buffer, then a buffer of the size asked for
  Fixed,   // a fixed buffer; -1101 with more asked gets one retry
  Request, // CreatePKCS10: a fixed buffer, the size variable holds the length out
  Check,   // a 1,024-byte buffer; the return value is yes or no
  Count,   // no arguments; the return value is a number
  Status,  // inputs only
};

// The inputs an export takes before its output, in order.
enum class Input { Serial, Dn, DnWithLength, Random4, KeyInfo, RequestText, Pin, Certificates, ResultOut };

struct ExportEntry {
  const char* name;
  Shape shape;
  std::span<const Input> inputs;
  bool binary = false;       // output bytes rather than a text
  int offeredBytes = 0;      // Fixed, Request, Check: the buffer the control offers
  int offeredSize = 0;       // ... and the size variable's value
  int retryAbove = 0;        // Fixed: -1101 with a size above this gets the retry
  bool changesKey = false;   // initialises, creates or removes: not run from threads
};

std::span<const ExportEntry> exportTable();
const ExportEntry* findExport(std::string_view name);

}  // namespace vt::modcheck
