#include "tools/kvpack/Cli.h"

#include <chrono>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define KV_ISATTY _isatty
#define KV_FILENO _fileno
#else
#include <unistd.h>
#define KV_ISATTY isatty
#define KV_FILENO fileno
#endif

#include "authoring/Project.h"

namespace kvpack {

ParsedArgs::ParsedArgs(const std::vector<std::string>& args, const std::vector<OptionDefinition>& definitions) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            help_ = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            positional_.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionDefinition* option = nullptr;
        for (const auto& s : definitions)
            if (s.Name == name) option = &s;
        if (!option) throw UsageError("unknown option " + arg);
        if (values_.count(name) && option->Kind != OptionKind::List)
            throw UsageError("--" + name + " is given more than once");
        auto& slot = values_[name];
        switch (option->Kind) {
        case OptionKind::Flag:
            if (inlineValue) throw UsageError("--" + name + " takes no value");
            break;
        case OptionKind::Value:
            if (inlineValue) {
                slot.push_back(*inlineValue);
            } else {
                if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                    throw UsageError("--" + name + " needs a value");
                slot.push_back(args[++i]);
            }
            break;
        case OptionKind::List:
            if (inlineValue) slot.push_back(*inlineValue);
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) slot.push_back(args[++i]);
            if (slot.empty()) throw UsageError("--" + name + " needs at least one value");
            break;
        }
    }
}

std::optional<std::string> ParsedArgs::Value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.empty()) return std::nullopt;
    return it->second.front();
}

std::string ParsedArgs::Required(const std::string& name) const {
    auto v = Value(name);
    if (!v) throw UsageError("--" + name + " is required");
    return *v;
}

const std::vector<std::string>& ParsedArgs::List(const std::string& name) const {
    static const std::vector<std::string> none;
    auto it = values_.find(name);
    return it == values_.end() ? none : it->second;
}

int ParseIntOption(const std::string& option, const std::string& text, int low, int high) {
    bool ok = !text.empty() && text.size() <= 10;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') ok = false;
        else value = value * 10 + (c - '0');
    }
    if (!ok || value < low || value > high)
        throw UsageError("--" + option + ": '" + text + "' is not a whole number from " + std::to_string(low) +
                         " to " + std::to_string(high));
    return static_cast<int>(value);
}

std::pair<int, int> ParseSize(const std::string& option, const std::string& text) {
    if (text.find_first_of("xX") == std::string::npos)
        throw UsageError("--" + option + ": '" + text + "' is not a size like 1024x768");
    if (auto size = kv::authoring::SizeFromText(text)) return *size;
    throw UsageError("--" + option + ": '" + text + "' is not a size like 1024x768 (sides 1 to " +
                     std::to_string(kv::authoring::kMaxDesignSide) + ")");
}

namespace {
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

std::string ByteCount(uint64_t bytes) {
    char text[32];
    if (bytes >= 1000 * 1000) std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else if (bytes >= 1000) std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>(bytes / 1000));
    else std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}

std::string Duration(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

Progress::Progress(std::string label, int total, bool quiet)
    : label_(std::move(label)), total_(total), startMs_(NowMs()),
      enabled_(!quiet && KV_ISATTY(KV_FILENO(stderr)) != 0) {
    Draw();
}

Progress::~Progress() {
    if (enabled_ && !finished_) std::fputc('\n', stderr);
}

void Progress::Advance(const std::string& item, uint64_t bytesWritten) {
    ++done_;
    item_ = item;
    bytes_ = bytesWritten;
    Draw();
}

void Progress::Done() {
    if (enabled_ && !finished_) std::fputc('\n', stderr);
    finished_ = true;
}

void Progress::Draw() {
    if (!enabled_ || total_ <= 0) return;
    const int width = 20;
    const int filled = done_ * width / total_;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(width, '.');
    std::string left = "--:-- left";
    if (done_ > 0) {
        const int64_t elapsed = NowMs() - startMs_;
        left = Duration((elapsed * (total_ - done_) / done_ + 999) / 1000) + " left";
    }
    std::string item = item_.size() > 20 ? "..." + item_.substr(item_.size() - 17) : item_;
    std::fprintf(stderr, "\r%s [%s] %d/%d, %s written, %s  %-20s", label_.c_str(), bar.c_str(), done_, total_,
                 ByteCount(bytes_).c_str(), left.c_str(), item.c_str());
    std::fflush(stderr);
}

}  // namespace kvpack
