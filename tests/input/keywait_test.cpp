/*
 * Checks how t_GetKey and t_GetYesNo take keys from KeyEventQueue. ProgramRun runs the waiting
 * call beside the test, so the test can look at window 0's cursor or deliver a key in the
 * meantime, and run.get() then collects the result. Where type() fills the queue before the run
 * starts, the call finds its key at once.
 */
#include "input_fixture.h"

#include "toolbox/input/keywait.h"
#include "toolbox/text/print.h"

using namespace inputtest;

TEST(GetKey, QueuedKeysComeOldestFirstWithoutTheCursor)
{
    openWindow(0);
    type(U"ab");
    ProgramRun<std::string> run([] {
        std::string keys = t_GetKey(0);
        return keys + t_GetKey(0);
    });
    EXPECT_EQ(run.get(), "ab");
    EXPECT_EQ(entry(0).TextCursorLevel, 0);
    EXPECT_EQ(LastKeyEvent.Value, 'b');
}

TEST(GetKey, ShowsTheCursorOnlyWhileWaitingAndTakesAKeyOfAnyWindow)
{
    openWindow(0);
    openWindow(2);
    ProgramRun<std::string> run([] { return t_GetKey(0); });
    // Seeing the cursor proves that the call is already waiting; a key delivered earlier would
    // just be taken from the queue.
    ASSERT_TRUE(eventually([] { return entry(0).TextCursorLevel == 1; }));
    EXPECT_FALSE(run.finished());
    t_KeyEventHandler(2, key(123, U""));
    EXPECT_EQ(run.get(), "\x08");
    EXPECT_EQ(entry(0).TextCursorLevel, 0);
    EXPECT_EQ(LastKeyEvent.Window, 2);
    EXPECT_TRUE(LastKeyEvent.CursorKeyPressed);
}

TEST(GetKey, SkipsNegativeValuesAndTurnsNonScalarsIntoZero)
{
    openWindow(0);
    t_Event bad;
    bad.Kind = 1;
    bad.Value = -5;
    // The first call skips -5 and turns the surrogate 0xD800 into a NUL character, which leaves é
    // to the second.
    KeyEventQueue.append(bad);
    bad.Value = 0xD800;
    KeyEventQueue.append(bad);
    type(U"é");
    ProgramRun<std::string> run([] {
        std::string keys = t_GetKey(0);
        return keys + "|" + t_GetKey(0);
    });
    // The length 4 (NUL, bar, two UTF-8 bytes) keeps the literal from ending at its NUL.
    EXPECT_EQ(run.get(), std::string("\0|é", 4));
}

namespace {

struct YesNoCase {
    std::u32string key;
    std::int64_t defaultAnswer;
    std::int64_t answer;
    char echo;
};

} // namespace

TEST(GetYesNo, AnswersAndEchoes)
{
    // J is echoed where the answer is 1, otherwise N: a blank returns the default 5 unchanged yet
    // shows N.
    const YesNoCase cases[] = {
        { U"y", 0, 1, 'J' },  { U"J", 0, 1, 'J' },  { U"j", 0, 1, 'J' },  { U"n", 1, 0, 'N' },
        { U"x", 1, -2, 'N' }, { U"\r", 0, 0, 'N' }, { U"\r", 1, 1, 'J' }, { U" ", 1, 1, 'J' },
        { U" ", 5, 5, 'N' },  { U"\x1b", 1, -1, 'N' },
    };
    openWindow(0);
    for (const YesNoCase& c : cases) {
        t_Print(0, "\x0c?");
        type(c.key);
        const std::int64_t d = c.defaultAnswer;
        ProgramRun<std::int64_t> run([d] { return t_GetYesNo(0, d, true); });
        EXPECT_EQ(run.get(), c.answer) << std::string(c.key.begin(), c.key.end());
        // The blank and backspace leave the cursor on the cell after "?", where the letter goes.
        EXPECT_EQ(row(0, 1), padded(std::string("?") + c.echo));
    }
}

TEST(GetYesNo, WithoutEchoPrintsNothing)
{
    openWindow(0);
    t_Print(0, "\x0c?X");
    type(U"j");
    ProgramRun<std::int64_t> run([] { return t_GetYesNo(0, 0, false); });
    EXPECT_EQ(run.get(), 1);
    EXPECT_EQ(row(0, 1), padded("?X"));
    EXPECT_EQ(entry(0).TextHpos, 3);
}
