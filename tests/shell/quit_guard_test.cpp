// Beenden with a participant that could not be saved: the dialog names them, and nothing is lost
// whichever button the operator takes.
#include "app/program/datafile_access.h"
#include "app/program/state.h"
#include "app/shell/quit_guard.h"
#include "tests/support/qt_support.h"
#include "tests/support/stored_file.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Once the dialog is open: runs `before`, notes the dialog's text in `shown` and presses `button`.
void pressInDialog(QString button, QString* shown = nullptr, std::function<void()> before = {})
{
    auto look = std::make_shared<std::function<void()>>();
    *look = [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, *look);
            return;
        }
        if (shown)
            *shown = box->text();
        if (before)
            before();
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == button)
                candidate->click();
        // The dialog is gone; the closure may go with it.
        QTimer::singleShot(0, [look] { *look = {}; });
    };
    QTimer::singleShot(0, *look);
}

TEST(QuitGuard, TheDialogNamesTheUnsavedAndOnlyQuitsWhenTold)
{
    qtApplication();
    programtest::TempFolder folder;
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);
    const fs::path missing = folder.path / "fehlt";
    DataFilePath = (missing / "Kennenlernen-Daten.txt").string();
    bool isNew = false;
    rememberParticipant("Dora Eck", std::string(61, '1'), isNew);

    QString shown;
    pressInDialog(QStringLiteral("Nicht beenden"), &shown);
    EXPECT_FALSE(mayQuitFromMenu(nullptr));
    EXPECT_TRUE(shown.contains(QStringLiteral("Dora Eck"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Der Ordner der Datei existiert nicht."))) << shown.toStdString();

    // The folder is back: trying again saves and the program may end.
    pressInDialog(QStringLiteral("Erneut versuchen"), &shown, [&] { fs::create_directory(missing); });
    EXPECT_TRUE(mayQuitFromMenu(nullptr));
    EXPECT_TRUE(unsavedParticipants().empty());
    EXPECT_NE(programtest::readFile(DataFilePath).find("Dora Eck"), std::string::npos);
}

TEST(QuitGuard, QuittingAnywayLeavesAnEmergencyCopy)
{
    qtApplication();
    programtest::TempFolder folder;
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);
    DataFilePath = (folder.path / "fehlt" / "Kennenlernen-Daten.txt").string();
    bool isNew = false;
    rememberParticipant("Dora Eck", std::string(61, '1'), isNew);

    pressInDialog(QStringLiteral("Trotzdem beenden"));
    EXPECT_TRUE(mayQuitFromMenu(nullptr));

    saveOrKeepEmergencyCopy();
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder.path / "xdg" / "kennenlernen"))
        copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].filename().string().find("Notfall"), std::string::npos);
    EXPECT_NE(programtest::readFile(copies[0].string()).find("Dora Eck"), std::string::npos);
}

} // namespace
