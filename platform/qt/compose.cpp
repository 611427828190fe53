#include "platform/qt/compose.h"

#include <QString>

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace platform::qt {

namespace {

constexpr std::uint64_t kControl = 1u << 18;
constexpr std::uint64_t kCommand = 1u << 20;

// The locale whose compose table applies, looked up as Qt's compose input context does.
const char* localeName()
{
    for (const char* name : { "LC_ALL", "LC_CTYPE", "LANG" })
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "C";
}

// The compose table, loaded on first use and shared by every view (all on the UI thread).
xkb_compose_table* composeTable()
{
    struct TableDeleter {
        void operator()(xkb_compose_table* table) const { xkb_compose_table_unref(table); }
    };
    static const std::unique_ptr<xkb_compose_table, TableDeleter> table = [] {
        xkb_context* context = xkb_context_new(
            static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
        xkb_compose_table* loaded = nullptr;
        if (context) {
            xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
            loaded = xkb_compose_table_new_from_locale(context, localeName(), XKB_COMPOSE_COMPILE_NO_FLAGS);
            // A locale without a table of its own still gets the usual dead keys.
            if (!loaded)
                loaded = xkb_compose_table_new_from_locale(context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
            xkb_context_unref(context); // the table keeps its own reference
        }
        return std::unique_ptr<xkb_compose_table, TableDeleter>(loaded);
    }();
    return table.get();
}

bool isDeadKey(std::uint32_t keysym)
{
    return keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_greek;
}

// What the state composed, as characters.
std::u32string composedText(xkb_compose_state* state)
{
    char buffer[64];
    const int size = xkb_compose_state_get_utf8(state, buffer, sizeof buffer);
    if (size > 0 && static_cast<std::size_t>(size) < sizeof buffer)
        return QString::fromUtf8(buffer, size).toStdU32String();
    if (const char32_t c = xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(state)))
        return std::u32string(1, c);
    return {};
}

} // namespace

void Composer::StateDeleter::operator()(xkb_compose_state* state) const
{
    xkb_compose_state_unref(state);
}

Composer::Composer() = default;
Composer::~Composer() = default;

bool Composer::ready()
{
    if (!m_tried) {
        m_tried = true;
        if (xkb_compose_table* table = composeTable())
            m_state.reset(xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS));
    }
    return m_state != nullptr;
}

void Composer::reset()
{
    if (m_state)
        xkb_compose_state_reset(m_state.get());
    m_held.clear();
}

// The open sequence's dead keys as their accents: the table's entry for the dead key typed twice
// ("´" for ´ ´), else the dead key as it was pressed. Other keys of a sequence (Compose) give nothing.
std::vector<KeyPress> Composer::accents() const
{
    std::vector<KeyPress> out;
    for (const Held& held : m_held) {
        if (!isDeadKey(held.keysym))
            continue;
        KeyPress accent = held.press;
        std::unique_ptr<xkb_compose_state, StateDeleter> twice(
            xkb_compose_state_new(xkb_compose_state_get_compose_table(m_state.get()), XKB_COMPOSE_STATE_NO_FLAGS));
        if (twice) {
            xkb_compose_state_feed(twice.get(), held.keysym);
            xkb_compose_state_feed(twice.get(), held.keysym);
            if (xkb_compose_state_get_status(twice.get()) == XKB_COMPOSE_COMPOSED)
                accent.characters = composedText(twice.get());
        }
        out.push_back(accent);
    }
    return out;
}

std::vector<KeyPress> Composer::feed(const KeyPress& press, std::uint32_t keysym)
{
    if (keysym == 0 || !ready())
        return { press };
    if (press.modifierFlags & (kControl | kCommand)) {
        // A control key or shortcut is no part of a sequence: what was open comes out as typed.
        std::vector<KeyPress> out = accents();
        reset();
        out.push_back(press);
        return out;
    }
    if (xkb_compose_state_feed(m_state.get(), keysym) == XKB_COMPOSE_FEED_IGNORED)
        return { press };
    switch (xkb_compose_state_get_status(m_state.get())) {
    case XKB_COMPOSE_COMPOSING:
        m_held.push_back({ press, keysym });
        return {};
    case XKB_COMPOSE_COMPOSED: {
        std::vector<KeyPress> out;
        if (keysym == XKB_KEY_space && m_held.size() == 1 && isDeadKey(m_held.front().keysym)) {
            out = accents(); // a dead key then a blank: the accent itself (the table gives an apostrophe for ´)
        } else {
            KeyPress composed = press;
            composed.characters = composedText(m_state.get());
            out.push_back(composed);
        }
        reset();
        return out;
    }
    case XKB_COMPOSE_CANCELLED: {
        std::vector<KeyPress> out = accents();
        reset();
        // The key that ended the sequence comes out as typed, or opens a sequence of its own.
        for (const KeyPress& next : feed(press, keysym))
            out.push_back(next);
        return out;
    }
    case XKB_COMPOSE_NOTHING:
    default:
        return { press };
    }
}

} // namespace platform::qt
