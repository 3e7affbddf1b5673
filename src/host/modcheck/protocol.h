// The lines a child writes for the tool that started it, one record a line,
// fields separated by tabs:
//   B <index> <check> <export>       a check begins
//   C <call>                          a call of the module is about to be made
//   R <check> <export> <status> <evidence>
//   H <name> <value>                  a hint for later children (serial, dn)
//   X <export>                        the module has this export
//   L <reason>                        the module cannot be loaded
//   Z                                 every check of the child is done
//   F guard <offset> <bytes> | F crash <what>   written by the fault trap
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vt::modcheck {

// A field as a line can carry it: tabs, newlines and other control bytes
// become spaces, bytes outside ASCII are shown as \xNN.
std::string field(std::string_view text);

// A text of the module's for evidence: quoted, cut after `limit` bytes
// with its full length given.
std::string quoted(std::string_view text, std::size_t limit = 40);

std::vector<std::string> splitFields(const std::string& line);

// Writes one record at once, so that a crash right after loses nothing.
void emit(std::initializer_list<std::string_view> fields);

}  // namespace vt::modcheck
