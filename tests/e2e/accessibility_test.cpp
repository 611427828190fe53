// The real bundle under Xvfb with a session bus and the AT-SPI registry, read as a screen reader
// reads it (tests/e2e/atspi_probe.py, pyatspi): the text screen is a terminal with the screen's text
// and a caret, a typed key arrives as a text change, and the ratings typed stay off the text.
#include "xvfb_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string kProbe = std::string(KL_E2E_SOURCE_DIR) + "/atspi_probe.py";

struct Terminal {
    QString name;
    QString text;
    int caret { -1 };
};

struct Seen {
    QString application;
    QStringList windows;
    std::vector<Terminal> terminals;
};

// What the probe reads of the application now.
Seen look(XvfbSession& session)
{
    std::string out;
    Seen seen;
    if (session.run({ "/usr/bin/python3", kProbe, "text", std::to_string(session.applicationPid()) }, &out) != 0)
        return seen;
    for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        if (object.contains(QLatin1String("application"))) {
            seen.application = object.value(QLatin1String("application")).toString();
            for (const auto window : object.value(QLatin1String("windows")).toArray())
                seen.windows << window.toString();
        } else if (object.value(QLatin1String("role")).toString() == QLatin1String("terminal")) {
            seen.terminals.push_back({ object.value(QLatin1String("name")).toString(),
                                       object.value(QLatin1String("text")).toString(),
                                       object.value(QLatin1String("caret")).toInt(-1) });
        }
    }
    return seen;
}

// The one terminal's text once it holds `part` (empty when it never does).
Terminal terminalWith(XvfbSession& session, const QString& part)
{
    Terminal found;
    eventually(
        [&] {
            const Seen seen = look(session);
            if (seen.terminals.size() == 1 && seen.terminals[0].text.contains(part))
                found = seen.terminals[0];
            return found.caret >= 0;
        },
        30s);
    return found;
}

// The text right before the caret.
QString beforeCaret(const Terminal& terminal, qsizetype length)
{
    return terminal.caret >= length ? terminal.text.mid(terminal.caret - length, length) : QString();
}

// The terminal's text once two looks in a row agree: every key sent has been shown.
Terminal settled(XvfbSession& session)
{
    Terminal last;
    for (int attempt = 0; attempt < 40; ++attempt) {
        std::this_thread::sleep_for(300ms);
        const Seen seen = look(session);
        if (seen.terminals.size() != 1)
            continue;
        if (seen.terminals[0].text == last.text && seen.terminals[0].caret == last.caret)
            return last;
        last = seen.terminals[0];
    }
    return {};
}

QString lineStartingWith(const QString& text, const QString& start)
{
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(start))
            return line;
    return {};
}

TEST(AccessibilityUnderXvfb, AScreenReaderReadsTheScreenFollowsTheKeysAndNeverHearsTheRatings)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    ASSERT_TRUE(session.startSessionBus()) << session.folderFile("session-bus.log");
    // What a screen reader does when it starts: it tells the desktop that assistive technology is on.
    ASSERT_EQ(session.run({ "dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                            "variant:boolean:true" }),
              0);
    // Listening from before the start: the program asks the registry for its listeners when its
    // accessibility starts, and learns of later ones only some time after they came.
    ASSERT_GT(session.startHelper({ "/usr/bin/python3", kProbe, "listen", "120" }, "events.out"), 0);
    ASSERT_TRUE(eventually([&] { return session.folderFile("events.out").find("listening") != std::string::npos; }))
        << session.folderFile("events.out.err");
    ASSERT_TRUE(session.startApplication());
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output();

    // The title screen: the introduction, the caret after the command prompt.
    const QString introduction = QStringLiteral("Dazu werden Fragen gestellt, die bitte möglichst wahrheitsgetreu");
    const Terminal title = terminalWith(session, introduction);
    ASSERT_TRUE(title.text.contains(introduction)) << look(session).terminals.size();
    EXPECT_TRUE(title.text.contains(QStringLiteral("die Antworten werden nicht auf dem Bildschirm erscheinen.")));
    const QString prompt = QStringLiteral("<S> für Structure ");
    EXPECT_EQ(beforeCaret(title, prompt.size()), prompt) << title.caret << "\n" << title.text.toStdString();
    EXPECT_EQ(title.name, QStringLiteral("Kennenlernen"));
    const Seen names = look(session);
    EXPECT_EQ(names.application, QStringLiteral("Kennenlernen"));
    EXPECT_TRUE(names.windows.contains(QStringLiteral("Kennenlernen"))) << names.windows.join(u',').toStdString();

    // Return, Return: the name prompt, the caret after it.
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "960", "600" }), 0);
    ASSERT_TRUE(session.key("Return"));
    ASSERT_FALSE(terminalWith(session, QStringLiteral("Teilnehmer eingeben.")).text.isEmpty());
    ASSERT_TRUE(session.key("Return"));
    const QString namePrompt = QStringLiteral("Vorname : ");
    const Terminal name = terminalWith(session, namePrompt);
    EXPECT_EQ(beforeCaret(name, namePrompt.size()), namePrompt) << name.text.toStdString();

    // A key typed into the name field arrives as one text change with its letter.
    ASSERT_TRUE(session.type("J"));
    const auto insertions = [&](const QString& letters) {
        int count = 0;
        for (const QString& line : QString::fromStdString(session.folderFile("events.out")).split(u'\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
            if (event.value(QLatin1String("pid")).toInt() == session.applicationPid()
                && event.value(QLatin1String("type")).toString() == QLatin1String("object:text-changed:insert")
                && event.value(QLatin1String("role")).toString() == QLatin1String("terminal")
                && event.value(QLatin1String("data")).toString() == letters)
                ++count;
        }
        return count;
    };
    EXPECT_TRUE(eventually([&] { return insertions(QStringLiteral("J")) > 0; }, 15s))
        << session.folderFile("events.out");
    EXPECT_TRUE(eventually([&] {
        return session.folderFile("events.out").find("object:text-caret-moved") != std::string::npos;
    })) << session.folderFile("events.out");
    EXPECT_EQ(beforeCaret(settled(session), 11), QStringLiteral("Vorname : J"));
    EXPECT_EQ(insertions(QStringLiteral("J")), 1) << session.folderFile("events.out");

    // Through the personal questions to the statements, then fifteen ratings.
    const auto line = [&](const std::string& text) { return session.type(text) && session.key("Return"); };
    ASSERT_TRUE(line("örg") && line("Müller") && line("1980") && line("1") && line("1"));
    ASSERT_TRUE(session.type("021") && line("180") && line("75") && session.type("541"));
    const QString opinion = QStringLiteral("Ihre Meinung dazu:");
    ASSERT_FALSE(terminalWith(session, opinion).text.isEmpty());
    const Terminal first = settled(session);
    const QString firstStatement = lineStartingWith(first.text, QStringLiteral("Aussage: "));
    ASSERT_FALSE(firstStatement.isEmpty()) << first.text.toStdString();
    ASSERT_TRUE(session.type("123451234512345"));
    const Terminal later = settled(session);
    const QString laterStatement = lineStartingWith(later.text, QStringLiteral("Aussage: "));
    ASSERT_FALSE(laterStatement.isEmpty()) << later.text.toStdString();
    EXPECT_NE(laterStatement, firstStatement) << "the ratings were taken";
    // Nothing but the statement changed, and nothing follows the question.
    QString without = later.text;
    without.replace(laterStatement, firstStatement);
    EXPECT_EQ(without, first.text);
    EXPECT_EQ(lineStartingWith(later.text, opinion).trimmed(), opinion);
    EXPECT_EQ(beforeCaret(later, opinion.size() + 1), opinion + QLatin1Char(' '));
}

} // namespace
