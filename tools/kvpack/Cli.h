#pragma once
// Command-line parsing and console output shared by kvpack's commands.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvpack {

// A bad command line: reported as one line, exit status 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

enum class OptionKind { Flag, Value, List };

struct OptionDefinition {
    std::string Name;  // without the leading "--"
    OptionKind Kind;
};

// The options and positional arguments of one command. A List option takes every
// argument up to the next one that starts with "--".
class ParsedArgs {
public:
    ParsedArgs(const std::vector<std::string>& args, const std::vector<OptionDefinition>& definitions);

    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    bool Help() const { return help_; }
    std::optional<std::string> Value(const std::string& name) const;
    std::string Required(const std::string& name) const;
    const std::vector<std::string>& List(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return positional_; }

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> positional_;
    bool help_ = false;
};

// "1024x768" -> {1024, 768}; both sides from 1 to 32768.
std::pair<int, int> ParseSize(const std::string& option, const std::string& text);
// A whole number within [low, high], or a UsageError naming the option.
int ParseIntOption(const std::string& option, const std::string& text, int low, int high);

// A progress line on standard error: items done of all, the bytes written so far and
// the time left. Drawn only when standard error is a terminal and `quiet` is false; in
// any other case it prints nothing at all.
class Progress {
public:
    Progress(std::string label, int total, bool quiet = false);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Advance(const std::string& item, uint64_t bytesWritten);
    void Done();
    bool Enabled() const { return enabled_; }

private:
    void Draw();
    std::string label_;
    std::string item_;
    int total_;
    int done_ = 0;
    uint64_t bytes_ = 0;
    int64_t startMs_;
    bool enabled_;
    bool finished_ = false;
};

// "12.3 MB", "840 KB", "17 bytes".
std::string ByteCount(uint64_t bytes);
// Seconds as "0:08" or "1:02:03".
std::string Duration(int64_t seconds);

}  // namespace kvpack
