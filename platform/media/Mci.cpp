#include "platform/media/Mci.h"

#include "platform/media/GstPlayer.h"

#include <gst/gst.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    }
};

bool Is(const std::string& word, const char* keyword) {
    return word.size() == std::strlen(keyword) &&
           std::equal(word.begin(), word.end(), keyword, [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

struct Media {
    std::map<std::string, std::unique_ptr<GstPlayer>, NoCase> devices;
    MCIDEVICEID nextId = 1;
    MciObserver observer;
};

Media& State() {
    static Media media;
    return media;
}

// The words of a command; a word between double quotation marks keeps its blanks. Nothing for
// a quotation that is not closed.
std::optional<std::vector<std::string>> Words(const char* command) {
    std::vector<std::string> words;
    const char* p = command;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string word;
        if (*p == '"') {
            const char* end = std::strchr(p + 1, '"');
            if (!end)
                return std::nullopt;
            word.assign(p + 1, end);
            p = end + 1;
        } else {
            while (*p && *p != ' ' && *p != '\t')
                word += *p++;
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<std::int64_t> Milliseconds(const std::string& word) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < 0)
        return std::nullopt;
    return value;
}

void Answer(LPSTR ret, UINT retSize, const std::string& text) {
    if (!ret || retSize == 0)
        return;
    const std::size_t n = std::min<std::size_t>(text.size(), retSize - 1);
    std::memcpy(ret, text.data(), n);
    ret[n] = '\0';
}

GstPlayer* Find(const std::string& alias) {
    auto& devices = State().devices;
    const auto it = devices.find(alias);
    return it == devices.end() ? nullptr : it->second.get();
}

MCIERROR Open(const std::vector<std::string>& w, LPSTR ret, UINT retSize) {
    if (w.size() < 2)
        return MCIERR_MISSING_PARAMETER;
    std::string alias;
    for (std::size_t k = 2; k < w.size(); ++k) {
        if ((Is(w[k], "alias") || Is(w[k], "type")) && k + 1 < w.size()) {
            if (Is(w[k], "alias"))
                alias = w[k + 1];
            ++k;
        } else if (!Is(w[k], "wait") && !Is(w[k], "notify") && !Is(w[k], "shareable")) {
            return MCIERR_UNRECOGNIZED_KEYWORD;
        }
    }
    if (alias.empty())
        alias = w[1];
    if (Find(alias))
        return MCIERR_DEVICE_OPEN;
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return MCIERR_CANNOT_LOAD_DRIVER;
    Media& media = State();
    auto player = std::make_unique<GstPlayer>(media.nextId++);
    if (const MCIERROR error = player->Open(w[1]))
        return error;
    Answer(ret, retSize, std::to_string(player->Id()));
    media.devices[alias] = std::move(player);
    return 0;
}

MCIERROR Play(GstPlayer& player, const std::vector<std::string>& w, HWND callback) {
    std::int64_t from = -1;
    std::int64_t to = -1;
    bool notify = false;
    for (std::size_t k = 2; k < w.size(); ++k) {
        if (Is(w[k], "from") || Is(w[k], "to")) {
            if (k + 1 >= w.size())
                return MCIERR_MISSING_PARAMETER;
            const auto value = Milliseconds(w[k + 1]);
            if (!value)
                return MCIERR_BAD_INTEGER;
            (Is(w[k], "from") ? from : to) = *value;
            ++k;
        } else if (Is(w[k], "notify")) {
            notify = true;
        } else if (!Is(w[k], "wait")) {
            return MCIERR_UNRECOGNIZED_KEYWORD;
        }
    }
    return player.Play(from, to, notify ? callback : nullptr);
}

MCIERROR Set(const std::vector<std::string>& w) {
    if (w.size() < 5 || !Is(w[2], "time") || !Is(w[3], "format"))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    // Positions are only ever exchanged in milliseconds.
    if (!Is(w[4], "milliseconds") && !Is(w[4], "ms"))
        return MCIERR_BAD_TIME_FORMAT;
    for (std::size_t k = 5; k < w.size(); ++k)
        if (!Is(w[k], "wait"))
            return MCIERR_UNRECOGNIZED_KEYWORD;
    return 0;
}

MCIERROR Status(GstPlayer& player, const std::vector<std::string>& w, LPSTR ret, UINT retSize) {
    if (w.size() < 3)
        return MCIERR_MISSING_PARAMETER;
    std::string answer;
    if (Is(w[2], "position") || Is(w[2], "length")) {
        const std::int64_t ms = Is(w[2], "position") ? player.Position() : player.Length();
        answer = std::to_string(std::max<std::int64_t>(ms, 0));
    } else if (Is(w[2], "mode")) {
        answer = player.Mode();
    } else if (Is(w[2], "ready")) {
        answer = "true";
    } else {
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    Answer(ret, retSize, answer);
    return 0;
}

MCIERROR Run(const char* command, LPSTR ret, UINT retSize, HWND callback) {
    Answer(ret, retSize, "");
    if (!command)
        return MCIERR_UNRECOGNIZED_COMMAND;
    const auto words = Words(command);
    if (!words)
        return MCIERR_UNRECOGNIZED_KEYWORD;
    const std::vector<std::string>& w = *words;
    if (w.empty())
        return MCIERR_UNRECOGNIZED_COMMAND;
    if (Is(w[0], "open"))
        return Open(w, ret, retSize);
    if (w.size() < 2)
        return MCIERR_MISSING_PARAMETER;
    if (Is(w[0], "close")) {
        auto& devices = State().devices;
        if (Is(w[1], "all")) {
            devices.clear();
            return 0;
        }
        const auto it = devices.find(w[1]);
        if (it == devices.end())
            return MCIERR_INVALID_DEVICE_NAME;
        devices.erase(it);
        return 0;
    }
    GstPlayer* player = Find(w[1]);
    if (!Is(w[0], "play") && !Is(w[0], "stop") && !Is(w[0], "set") && !Is(w[0], "status"))
        return MCIERR_UNRECOGNIZED_COMMAND;
    if (!player)
        return MCIERR_INVALID_DEVICE_NAME;
    if (Is(w[0], "play"))
        return Play(*player, w, callback);
    if (Is(w[0], "stop"))
        return player->Stop();
    if (Is(w[0], "set"))
        return Set(w);
    return Status(*player, w, ret, retSize);
}

struct ErrorText {
    MCIERROR code;
    const char* text;
};

// clang-format off
const ErrorText kErrorTexts[] = {
    {MCIERR_INVALID_DEVICE_ID,    "Invalid device ID. Use the ID given to the device when it was opened."},
    {MCIERR_UNRECOGNIZED_KEYWORD, "The command contains an unknown word or a value the device does not take."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The device does not know this command."},
    {MCIERR_HARDWARE,             "The sound output cannot be used. Make sure the sound server is running and try again."},
    {MCIERR_INVALID_DEVICE_NAME,  "The device is not open."},
    {MCIERR_DEVICE_OPEN,          "The alias is already in use in this program. Use another alias."},
    {MCIERR_CANNOT_LOAD_DRIVER,   "The player could not be started. Make sure the GStreamer base plug-ins are installed."},
    {MCIERR_MISSING_PARAMETER,    "The command lacks a value it needs."},
    {MCIERR_FILE_NOT_FOUND,       "The file cannot be found. Make sure the path and file name are correct."},
    {MCIERR_OUTOFRANGE,           "The position is beyond the end of the sound."},
    {MCIERR_BAD_INTEGER,          "A number in the command is not valid."},
    {MCIERR_BAD_TIME_FORMAT,      "The time format is not known to the device."},
    {MCIERR_INVALID_FILE,         "The file cannot be played. It is no sound file the player can decode, or it is damaged."},
};
// clang-format on

} // namespace

MCIERROR mciSendString(LPCSTR command, LPSTR ret, UINT retSize, HWND callback) {
    const MCIERROR result = Run(command, ret, retSize, callback);
    if (State().observer)
        State().observer(command ? command : "", result);
    return result;
}

BOOL mciGetErrorString(MCIERROR error, LPSTR text, UINT size) {
    for (const ErrorText& e : kErrorTexts)
        if (e.code == error) {
            Answer(text, size, e.text);
            return TRUE;
        }
    Answer(text, size, "");
    return FALSE;
}

MCIDEVICEID mciGetDeviceID(LPCSTR alias) {
    GstPlayer* player = alias ? Find(alias) : nullptr;
    return player ? player->Id() : 0;
}

void MciSetObserver(MciObserver observer) {
    State().observer = std::move(observer);
}
