#pragma once

// An options file with the semantics sellers' old options files were written with: section and key
// names compare without letter case, values are GBK bytes, and every line that is not a key being
// written stays exactly as it was. A file that starts with the UTF-16LE byte-order mark (what
// Notepad saves as "Unicode") is read as UTF-16 and written back as UTF-16.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace picmove::config {

class IniFile {
  public:
    // A missing file gives an empty one; a failure only when the file exists but cannot be read.
    static Result<IniFile> load(const std::filesystem::path& path);

    // The value with surrounding spaces removed, and one pair of enclosing quotes; nullopt when
    // the section or key is absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Replaces the key's value in place, or adds the key at the end of its section, or adds the
    // section at the end of the file.
    void set_value(std::string_view section, std::string_view key, std::string_view value);

    // Writes the file, creating its folder. The file holds the old or the new text at every
    // moment, whatever stops the save; a symbolic link stays a link to the file it names, and a
    // read-only file is not written.
    Result<> save(const std::filesystem::path& path) const;

    // Whether a "[section]" line is anywhere in the file: a file without one gives no value.
    bool has_sections() const;

  private:
    static IniFile from_utf16(std::string_view utf16le);
    void insert_line(std::size_t at, std::string line);
    bool any_line_ends_in_carriage_return() const;

    std::vector<std::string> lines_;  // GBK
    std::string line_end_ = "\r\n";
    bool utf16_ = false;
    // In a UTF-16 file, the bytes of each line as read, written back while the line is unchanged:
    // characters GBK cannot hold stay as they were. Empty for a line set since.
    std::vector<std::optional<std::string>> utf16_lines_;
};

}  // namespace picmove::config
