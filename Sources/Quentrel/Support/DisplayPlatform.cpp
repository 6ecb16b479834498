/*
 * Builds the ordered list of Qt platforms from the environment, narrows it to the X11 and Wayland
 * entries whose display answered, and afterwards explains why Qt ended on a platform that shows
 * nothing. platforms() is the one source of the list: reachable(), fellBack() and missingDisplay()
 * each derive it again from the Environment they are given, so a caller must pass them the same
 * one. Entries are split by entries() and compared by nameOf(), so "XCB:opt" and "xcb" are the
 * same platform. Reasons are gathered without duplicates and then rendered by joined(), which
 * merges runs of the same kind.
 */
#include "DisplayPlatform.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace quentrel {

namespace {

using Clock = std::chrono::steady_clock;

// Compared with nameOf() results, which are lower case, so an entry written "XCB" matches too.
constexpr std::string_view kXcb = "xcb";
// The platform that, like the offscreen one, draws nowhere.
constexpr std::string_view kMinimal = "minimal";
// The platform, the start of its variants' names ("wayland-egl") and XDG_SESSION_TYPE in a
// Wayland session.
constexpr std::string_view kWayland = "wayland";
// Both variable names also go to getenv() through data(), which works because each view spans a
// whole string literal and so ends in a null byte.
constexpr std::string_view kDisplay = "DISPLAY";
constexpr std::string_view kWaylandDisplay = "WAYLAND_DISPLAY";
// What a Wayland client connects to when WAYLAND_DISPLAY is unset.
constexpr char kDefaultWaylandDisplay[] = "wayland-0";
// Qt's own list without a sign of a Wayland session, and the lists of one with and without XWayland.
constexpr std::string_view kQtList = "xcb";
// missingDisplay() compares the list with kQtList to learn that Qt chose it outside a Wayland
// session.
constexpr std::string_view kXWaylandList = "xcb;wayland";
constexpr std::string_view kWaylandList = "wayland;xcb";

// Missing and empty count alike; getenv() gives null for a missing variable.
bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

// Qt's words in the line: their first sentence (or line), at most kMostSaid bytes, cut between
// two characters of UTF-8.
constexpr std::size_t kMostSaid = 120;
// Three bytes in UTF-8, so a cut text with it appended stays within kMostSaid bytes.
constexpr std::string_view kCut = "…";

std::string firstSentence(std::string_view said) {
    // find() returns npos when a mark is absent, so min() takes the earlier mark or npos, and
    // substr(0, npos) keeps the whole text.
    std::size_t end = std::min(said.find(". "), said.find('\n'));
    said = said.substr(0, end);
    if (said.size() <= kMostSaid) return std::string(said);
    // Example: a 200-byte line is cut at byte 117; if that byte continues a multibyte character
    // (10xxxxxx), end steps back to the character's first byte, so the result never exceeds 120
    // bytes and holds no broken character.
    end = kMostSaid - kCut.size();
    while (end > 0 && (static_cast<unsigned char>(said[end]) & 0xC0) == 0x80) --end;
    return std::string(said.substr(0, end)) + std::string(kCut);
}

// The entries of a platform list; empty entries name no platform.
std::vector<std::string_view> entries(std::string_view list) {
    std::vector<std::string_view> out;
    while (!list.empty()) {
        // Example: "xcb;;wayland;" yields "xcb" and "wayland": the empty middle entry is skipped,
        // and min() keeps remove_prefix within the text after the last entry. The views point into
        // `list`, so the caller keeps that string alive.
        const std::size_t end = std::min(list.find(';'), list.size());
        if (end > 0) out.push_back(list.substr(0, end));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return out;
}

// An entry's platform name in lower case, as Qt compares it.
std::string nameOf(std::string_view entry) {
    // Only ASCII letters are lowered, and the arguments after ':' are dropped: "Wayland-EGL:x"
    // gives "wayland-egl".
    std::string name(entry.substr(0, entry.find(':')));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

// The wayland platform and its variants, which all connect where WAYLAND_DISPLAY says.
bool isWayland(std::string_view name) { return name == kWayland || name.starts_with(std::string(kWayland) + "-"); }

// Why one platform did not start: a variable that is unset, a display that a variable names but
// nothing answers, or a sentence of its own. Alike neighbours share their verb.
struct Reason {
    // unset and unreachable carry only the variable (or variable=value) and take their verb from
    // joined(); other carries a whole sentence and is never grouped.
    enum class Kind { unset, unreachable, other } kind;
    std::string subject;
    bool operator==(const Reason&) const = default;
};

// A set variable ends up here only when its display did not answer, so its value is named too:
// "DISPLAY=:5".
Reason variableReason(std::string_view variable, const char* value) {
    if (!isSet(value)) return {Reason::Kind::unset, std::string(variable)};
    return {Reason::Kind::unreachable, std::string(variable) + "=" + value};
}

std::string joined(const std::vector<Reason>& reasons) {
    std::string text;
    // Each pass takes one run [first, end) of same-kind reasons. Example: unset DISPLAY, unset
    // WAYLAND_DISPLAY, then "Qt's eglfs platform did not start" gives "DISPLAY and WAYLAND_DISPLAY
    // are unset, Qt's eglfs platform did not start".
    for (std::size_t first = 0, end = 0; first < reasons.size(); first = end) {
        const Reason::Kind kind = reasons[first].kind;
        end = first + 1;
        if (kind != Reason::Kind::other)
            while (end < reasons.size() && reasons[end].kind == kind) ++end;
        if (!text.empty()) text += ", ";
        for (std::size_t i = first; i < end; ++i) text += (i > first ? " and " : "") + reasons[i].subject;
        if (kind == Reason::Kind::unset) text += end - first == 1 ? " is unset" : " are unset";
        if (kind == Reason::Kind::unreachable) text += " cannot be reached";
    }
    return text;
}

}  // namespace

DisplayPlatform::Environment DisplayPlatform::Environment::current() {
    return {std::getenv("QT_QPA_PLATFORM"), std::getenv("XDG_SESSION_TYPE"), std::getenv(kDisplay.data()),
            std::getenv(kWaylandDisplay.data()), std::getenv("XDG_RUNTIME_DIR"), std::getenv("WAYLAND_SOCKET")};
}

std::string DisplayPlatform::platforms(const Environment& environment) {
    // A set QT_QPA_PLATFORM is returned as it stands, case and arguments included; the session
    // tests below then do not matter.
    if (isSet(environment.platform)) return environment.platform;
    // WAYLAND_DISPLAY counts even when empty, unlike the other variables; XDG_SESSION_TYPE is
    // compared by content through string_view.
    const bool wayland = environment.waylandDisplay != nullptr ||
                         (environment.sessionType != nullptr && environment.sessionType == kWayland);
    if (!wayland) return std::string(kQtList);
    return std::string(isSet(environment.display) ? kXWaylandList : kWaylandList);
}

bool DisplayPlatform::fellBack(const Environment& environment, std::string_view started) {
    // Example: "offscreen" started with QT_QPA_PLATFORM unset is a fall-back, since Qt's own lists
    // never name it; with QT_QPA_PLATFORM="xcb;offscreen" it is not, because the list asked for
    // it.
    if (nameOf(started) != fallback) return false;
    const std::string list = platforms(environment);
    const std::vector<std::string_view> asked = entries(list);
    return std::none_of(asked.begin(), asked.end(), [](std::string_view entry) { return nameOf(entry) == fallback; });
}

bool DisplayPlatform::showsNothing(std::string_view platform) {
    const std::string name = nameOf(platform);
    return name == fallback || name == kMinimal;
}

std::optional<std::string> DisplayPlatform::missingDisplay(const Environment& environment, Answers answers,
                                                           std::string_view started, std::string_view qtSaid) {
    // After a fall-back every entry was tried; otherwise Qt started an entry of the list that
    // shows nothing, and only the entries before it were tried.
    const bool fell = fellBack(environment, started);
    if (!fell && !showsNothing(started)) return std::nullopt;
    const std::string list = platforms(environment);
    std::vector<Reason> reasons;
    // Skips a reason equal to one already added, so two wayland variants lacking WAYLAND_DISPLAY
    // are named once.
    auto add = [&reasons](Reason reason) {
        if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(std::move(reason));
    };
    for (std::string_view entry : entries(list)) {
        const std::string name = nameOf(entry);
        const std::string sentence = "Qt's " + name + " platform";
        // The entries after the one that started were never tried.
        if (!fell && name == nameOf(started)) {
            add({Reason::Kind::other, sentence + " shows nothing"});
            break;
        }
        // When X11 did not answer or DISPLAY is unset, the variable itself is the reason: unset,
        // or set but unreachable.
        if (name == kXcb && answers.x11 && isSet(environment.display)) {
            add({Reason::Kind::other, sentence + " did not start on " + std::string(kDisplay) + "=" + environment.display});
        } else if (name == kXcb) {
            add(variableReason(kDisplay, environment.display));
        } else if (!isWayland(name)) {
            add({Reason::Kind::other, sentence + " did not start"});
        } else if (!answers.wayland) {
            add(variableReason(kWaylandDisplay, environment.waylandDisplay));
        } else {
            // An answering Wayland display with WAYLAND_DISPLAY unset means the default socket, so
            // the sentence names wayland-0.
            const std::string on = isSet(environment.waylandDisplay)
                                       ? std::string(kWaylandDisplay) + "=" + environment.waylandDisplay
                                       : kDefaultWaylandDisplay;
            add({Reason::Kind::other, sentence + " did not start on " + on});
        }
    }
    const bool answered = answers.x11 || answers.wayland;
    // Qt's warning is added only when some display answered; otherwise the unanswered variables
    // already explain the failure.
    const std::string because = answered && !qtSaid.empty() ? "; Qt said: " + firstSentence(qtSaid) : "";
    if (!isSet(environment.platform)) {
        // Example: Qt's own list with DISPLAY unset gives "DISPLAY and WAYLAND_DISPLAY are unset",
        // the second saying why wayland was not tried.
        if (list == kQtList) add({Reason::Kind::unset, std::string(kWaylandDisplay)});
        return joined(reasons) + because;
    }
    const std::string prefix = "QT_QPA_PLATFORM=" + list;
    // reasons is empty only when the list has no entries, as with QT_QPA_PLATFORM=";", since the
    // first entry always adds one.
    return reasons.empty() ? prefix + " names no platform" : prefix + ", " + joined(reasons) + because;
}

DisplayPlatform::Reachable DisplayPlatform::reachable(const Environment& environment, const Checks& checks) {
    Reachable reachable;
    // An empty optional means not asked yet, so each kind of display is checked at most once even
    // when several entries, such as wayland and wayland-egl, need it.
    std::optional<bool> x11, wayland;
    const std::string list = platforms(environment);
    for (std::string_view entry : entries(list)) {
        const std::string name = nameOf(entry);
        const bool isX11 = name == kXcb;
        std::optional<bool>* answer = isX11 ? &x11 : isWayland(name) ? &wayland : nullptr;
        if (answer && !*answer) {
            // Taken as each check starts, so every display gets the whole answerDeadline however
            // long an earlier check took.
            const Clock::time_point deadline = Clock::now() + answerDeadline;
            *answer = isX11 ? checks.x11(environment, deadline) : checks.wayland(environment, deadline);
        }
        // Entries of other platforms are kept. Example: "wayland;xcb;eglfs" with only X11
        // answering gives "xcb;eglfs" and answers {true, false}.
        if (answer && !**answer) continue;
        if (!reachable.platforms.empty()) reachable.platforms += ';';
        reachable.platforms += entry;
    }
    // A kind the list never named reads false, as if it had not answered.
    reachable.answers = {x11.value_or(false), wayland.value_or(false)};
    return reachable;
}

DisplayPlatform::Arguments::Arguments(int argc, char** argv, std::string platforms, std::string theme)
    : arguments_(argv, argv + argc) {
    arguments_.push_back("-platform");
    arguments_.push_back(std::move(platforms));
    if (!theme.empty()) {
        arguments_.push_back("-platformtheme");
        arguments_.push_back(std::move(theme));
    }
    // The char pointers are taken only after the last push_back, since growing arguments_ could
    // move the short strings kept inside each std::string; copying is deleted because the pointers
    // would then point into the source.
    for (std::string& argument : arguments_) values_.push_back(argument.data());
    // argv's convention: values()[count()] is null.
    values_.push_back(nullptr);
    // Handed out as int& because QApplication takes argc that way and may lower it as it removes
    // the arguments it consumes.
    count_ = int(arguments_.size());
}

}  // namespace quentrel
