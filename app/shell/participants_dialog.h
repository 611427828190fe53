// "Ablage → Teilnehmer verwalten…": the stored participants with number and name, how many, a
// search field, and for the one selected the organiser's corrections. Every change goes through the
// data file's lock and merge (datafile_access), so the other stations keep it.
#pragma once

#include "app/program/answer_rules.h"
#include "app/program/matching.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

class ParticipantsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ParticipantsDialog(QWidget* parent = nullptr);

    // One more action for the selected participant, as a button below the others; it gets the
    // participant as stored now and may change it (the list is read again afterwards).
    QPushButton* addParticipantAction(const QString& text, std::function<void(const Participant&)> action);

    // Reads the file again and shows it, keeping the selection where the name is still there.
    void reload();

    // The participant selected, when one is.
    const Participant* selectedParticipant() const;

private:
    void showFiltered();
    void updateButtons();
    void correctName();
    void changeDetails();
    void removeSelected();
    // Says what a change came to; false when it was not made.
    bool reportChange(const QString& title, int result, const std::string& reason, const QString& newName = {});

    std::vector<Participant> m_participants;
    QLineEdit* m_search { nullptr };
    QTreeWidget* m_list { nullptr };
    QLabel* m_count { nullptr };
    QVBoxLayout* m_actions { nullptr };
    std::vector<QPushButton*> m_selectionButtons;
};

// The dialog "Name korrigieren": first and last name, checked as the entry checks them.
class NameDialog : public QDialog {
    Q_OBJECT
public:
    NameDialog(const std::string& name, QWidget* parent = nullptr);
    std::string name() const;
    void accept() override;

private:
    QLineEdit* m_first { nullptr };
    QLineEdit* m_last { nullptr };
};

// The dialog "Angaben ändern": the personal details and the three wishes, checked as the entry
// checks them. The 38 ratings are not shown: they are answered in the questionnaire only.
class DetailsDialog : public QDialog {
    Q_OBJECT
public:
    DetailsDialog(const std::string& name, const Details& details, QWidget* parent = nullptr);
    Details details() const;
    void accept() override;

private:
    std::vector<QWidget*> m_fields; // by Detail
};

// "Ablage → Teilnehmer verwalten…". UI thread.
void manageParticipantsWithDialog(QWidget* parent);
