// Every GUI test fails on a warning or a critical that the toolkit (GTK, GDK, GLib and the
// libraries under them) prints while the test runs, naming the message. Such a message marks a
// fault in how the program uses the toolkit (a question asked of the wrong kind of widget, a
// layout at a size nothing fits in), and printed on the terminal alone it goes unseen. kelo_test
// links this into every test labelled "gui".
//
// The messages are taken at GLib's log writer, where every message ends, whichever of GLib's
// logging calls made it; the writer hands them on to GLib's own, so they are still printed.
// wxWidgets keeps its hands off the writer unless the program allows it to take it (which
// nothing here does). Messages that come from the toolkit itself and that no code of the program
// can avoid are listed in kTolerated, with the reason.
#include <gtest/gtest.h>

#include <glib.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>

namespace {

struct Tolerated {
    const char* domain;
    const char* text; // a part of the message
    const char* reason;
};

const std::array<Tolerated, 1> kTolerated{{
    {"", "Couldn't connect to D-Bus system bus",
     "the printer backend of the toolkit's print dialog looks for network printers on the "
     "system bus, which a test machine (a container, a build server) may not have; the dialog "
     "works without it, and nothing the program does leads there"},
}};

// Only while the test program runs: a message from a static destructor has no test to fail.
std::atomic<bool> g_watching{false};

bool IsTolerated(const std::string& domain, const std::string& message) {
    for (const Tolerated& t : kTolerated)
        if (domain == t.domain && message.find(t.text) != std::string::npos)
            return true;
    return false;
}

std::string Field(const GLogField* fields, gsize count, const char* key) {
    for (gsize i = 0; i < count; ++i)
        if (std::strcmp(fields[i].key, key) == 0 && fields[i].value != nullptr)
            return fields[i].length < 0 ? std::string(static_cast<const char*>(fields[i].value))
                                        : std::string(static_cast<const char*>(fields[i].value),
                                                      static_cast<size_t>(fields[i].length));
    return {};
}

GLogWriterOutput Write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    const GLogWriterOutput out = g_log_writer_default(level, fields, count, data);
    if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0 || !g_watching)
        return out;
    const std::string domain = Field(fields, count, "GLIB_DOMAIN");
    const std::string message = Field(fields, count, "MESSAGE");
    if (IsTolerated(domain, message))
        return out;
    const char* kind = (level & G_LOG_LEVEL_CRITICAL) != 0 ? "critical" : "warning";
    ADD_FAILURE() << "the toolkit printed a " << kind << " ("
                  << (domain.empty() ? "no domain" : domain) << "): " << message;
    return out;
}

class Watch : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        g_log_set_writer_func(Write, nullptr, nullptr);
        g_watching = true;
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { g_watching = false; }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watch);
    return true;
}();

} // namespace
