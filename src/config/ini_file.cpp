#include "config/ini_file.h"

#include <algorithm>
#include <system_error>

#include "base/files/file_bytes.h"
#include "base/files/replaced_file.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"

namespace picmove::config {
namespace {

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// A line as the profile functions see it: a C string, which ends at its first zero byte. A file
// in an encoding of its own (UTF-16 without its mark) then yields no section and no key.
std::string_view profile_text(std::string_view line) {
    return line.substr(0, line.find('\0'));
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> section_name(std::string_view line) {
    const std::string_view t = trim(profile_text(line));
    if (t.size() < 2 || t.front() != '[') {
        return std::nullopt;
    }
    const auto close = t.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(t.substr(1, close - 1));
}

// The key name of a "key=value" line, or nullopt.
std::optional<std::string_view> key_name(std::string_view whole_line) {
    const std::string_view line = profile_text(whole_line);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';') {
        return std::nullopt;
    }
    return trim(line.substr(0, equals));
}

struct Place {
    std::optional<std::size_t> section;  // line of the section header
    std::optional<std::size_t> key;      // line of the key
    std::size_t section_end = 0;         // line after the section's last non-empty line
};

Place find_place(const std::vector<std::string>& lines, std::string_view section,
                 std::string_view key) {
    Place place;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = section_name(lines[i])) {
            if (inside) {
                break;
            }
            inside = base::equals_folded(*name, section);
            if (inside) {
                place.section = i;
                place.section_end = i + 1;
            }
            continue;
        }
        if (!inside) {
            continue;
        }
        if (!trim(lines[i]).empty()) {
            place.section_end = i + 1;
        }
        const auto name = key_name(lines[i]);
        if (name && base::equals_folded(*name, key)) {
            place.key = i;
            return place;
        }
    }
    return place;
}

}  // namespace

Result<IniFile> IniFile::load(const std::filesystem::path& path) {
    IniFile ini;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return ini;
    }
    Result<std::string> read = base::read_file_bytes(path);
    if (!read) {
        return read.failure();
    }
    const std::string& content = *read;
    if (content.starts_with(kUtf16Mark)) {
        return from_utf16(std::string_view(content).substr(kUtf16Mark.size()));
    }
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        ini.lines_.push_back(std::move(line));
        start = end + 1;
    }
    if (content.find("\r\n") == std::string::npos && content.find('\n') != std::string::npos &&
        !ini.any_line_ends_in_carriage_return()) {
        ini.line_end_ = "\n";
    }
    return ini;
}

IniFile IniFile::from_utf16(std::string_view utf16le) {
    // A file cut off inside a character ends in half of one. Kept, it would shift every line
    // written after it by a byte, and no key added there could be read again.
    if (utf16le.size() % 2 != 0) {
        utf16le.remove_suffix(1);
    }
    IniFile ini;
    ini.utf16_ = true;
    // As in a GBK file, lines end in LF alone only when no line ends in CR LF: a line of a file
    // that mixes them could hold a CR of its own before its CR LF, and would lose it.
    bool any_line_end = false;
    bool any_carriage_return = false;
    std::size_t start = 0;
    while (start < utf16le.size()) {
        std::size_t end = start;
        bool line_end = false;
        for (; end + 1 < utf16le.size(); end += 2) {
            if (utf16le[end] == '\n' && utf16le[end + 1] == '\0') {
                line_end = true;
                break;
            }
        }
        if (!line_end) {
            end = utf16le.size();
        }
        std::string_view line = utf16le.substr(start, end - start);
        any_line_end = any_line_end || line_end;
        if (line.ends_with(std::string_view("\r\0", 2))) {
            line.remove_suffix(2);
            any_carriage_return = any_carriage_return || line_end;
        }
        ini.lines_.push_back(base::utf16le_to_gbk(line));
        ini.utf16_lines_.emplace_back(line);
        start = end + 2;
    }
    if (any_line_end && !any_carriage_return && !ini.any_line_ends_in_carriage_return()) {
        ini.line_end_ = "\n";
    }
    return ini;
}

// A last line without a line end may keep a CR of its own after the one taken as its end.
// Written back with LF alone, the two would make a CR LF and the value would lose its CR.
bool IniFile::any_line_ends_in_carriage_return() const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [](const std::string& line) { return line.ends_with('\r'); });
}

void IniFile::insert_line(std::size_t at, std::string line) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    if (utf16_) {
        utf16_lines_.emplace(utf16_lines_.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

bool IniFile::has_sections() const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [](const std::string& line) { return section_name(line).has_value(); });
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const Place place = find_place(lines_, section, key);
    if (!place.key) {
        return std::nullopt;
    }
    const std::string_view line = profile_text(lines_[*place.key]);
    std::string_view v = trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 &&
        ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\''))) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

void IniFile::set_value(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + "=" + std::string(value);
    const Place place = find_place(lines_, section, key);
    if (place.key) {
        lines_[*place.key] = std::move(line);
        if (utf16_) {
            utf16_lines_[*place.key].reset();
        }
    } else if (place.section) {
        insert_line(place.section_end, std::move(line));
    } else {
        insert_line(lines_.size(), "[" + std::string(section) + "]");
        insert_line(lines_.size(), std::move(line));
    }
}

Result<> IniFile::save(const std::filesystem::path& path) const {
    std::string bytes;
    if (utf16_) {
        bytes = kUtf16Mark;
        const std::string line_end = base::gbk_to_utf16le(line_end_);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            bytes += utf16_lines_[i] ? *utf16_lines_[i] : base::gbk_to_utf16le(lines_[i]);
            bytes += line_end;
        }
    } else {
        for (const auto& line : lines_) {
            bytes += line;
            bytes += line_end_;
        }
    }
    return base::replace_file(path, bytes, {.make_folder = true});
}

}  // namespace picmove::config
