/*
 * Lets an organiser search the stored participants, correct a name or the personal details, remove
 * someone or print a card. The list dialog works on its own copy of the participants, which
 * reload() takes after a refresh from the file; each row carries its index into that copy, and
 * showFiltered() hides rows and moves the selection to a visible one. A command copies what it
 * needs from the selected participant, runs a modal dialog, passes the change on by name, reports
 * the outcome and reloads. The two editing dialogs check their input in accept(), so exec()
 * returns Accepted only for values that passed.
 */
#include "app/shell/participants_dialog.h"

#include "app/program/datafile_access.h"
#include "app/program/questionnaire.h"
#include "app/program/state.h"
#include "app/shell/result_export.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <span>

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// The length goes along because a string_view need not end in a zero byte.
QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// How the details dialog asks one detail: a number, or one of the entry's options (value, text).
struct DetailField {
    // Also the index of this detail in Details and in DetailsDialog::m_fields.
    Detail Which;
    // UTF-8, or null for a wish, whose label labelOf() takes from the questionnaire's own
    // question.
    const char* Label;
    std::vector<std::pair<int, QString>> Options; // empty: a number
};

// The codes count from 1: lines[0] gets 1, lines[2] gets 3. The code is the detail's value, so
// reordering the lines would change what existing values mean.
std::vector<std::pair<int, QString>> numbered(std::span<const std::string_view> lines)
{
    std::vector<std::pair<int, QString>> options;
    for (std::size_t i = 0; i < lines.size(); ++i)
        options.emplace_back(static_cast<int>(i) + 1, qt(lines[i]));
    return options;
}

// Yes is 1 but stands first in the list, so an option's position is not its value; the combo box
// has to go by the code it carries.
std::vector<std::pair<int, QString>> yesNo()
{
    return { { 1, QStringLiteral("Ja") }, { 0, QStringLiteral("Nein") } };
}

// Counts the wishes from 0; wish must lie within kWishQuestions.
QString wishLabel(std::size_t wish)
{
    return qt(kWishQuestions[wish]).trimmed();
}

// Built at the first call and kept until the program ends, so pointers to its rows stay valid. The
// order here is only the order of the form; values are found by Which. Every detail that
// firstRefusedDetail() can name needs a row, because DetailsDialog::accept() sets the focus on its
// widget.
const std::vector<DetailField>& detailFields()
{
    static const std::vector<DetailField> fields {
        { Detail::BirthYear, "Geburtsjahr (JJJJ)", {} },
        { Detail::BirthMonth, "Geburtsmonat (MM)", {} },
        { Detail::BirthDay, "Geburtstag (TT)", {} },
        { Detail::Sex, "Geschlecht", { { 0, QStringLiteral("0  männlich") }, { 1, QStringLiteral("1  weiblich") } } },
        { Detail::Religion, "Religion", numbered(kReligionLines) },
        { Detail::Nationality, "Staatsangehörigkeit", numbered(kNationalityLines) },
        { Detail::Height, "Größe (cm)", {} },
        { Detail::Weight, "Gewicht (kg)", {} },
        { Detail::MaritalStatus, "Familienstand", numbered(kMaritalStatusLines) },
        { Detail::Income, "Monatliches Einkommen", numbered(kIncomeLines) },
        { Detail::Colour, "Lieblingsfarbe",
          { { 1, QStringLiteral("1  Blau") }, { 2, QStringLiteral("2  Rot") }, { 3, QStringLiteral("3  Keine der Genannten") },
            { 4, QStringLiteral("4  Grün") }, { 5, QStringLiteral("5  Gelb") } } },
        { Detail::WishMayBeMarried, nullptr, yesNo() },
        { Detail::WishSameReligion, nullptr, yesNo() },
        { Detail::WishOtherSex, nullptr, yesNo() },
    };
    return fields;
}

// A wish's question is found by its distance from the first wish: WishMayBeMarried gives 0. The
// wishes must therefore follow one another in Detail in the order of kWishQuestions.
QString labelOf(const DetailField& field)
{
    if (field.Label)
        return QString::fromUtf8(field.Label);
    return wishLabel(static_cast<std::size_t>(field.Which) - static_cast<std::size_t>(Detail::WishMayBeMarried));
}

// The stored name split where the entry joined it; a first name with a blank of its own is the
// organiser's to put right.
std::pair<QString, QString> splitName(const std::string& name)
{
    const QString full = qt(name);
    // Only the first blank counts, and it is dropped: "Eva Maria Beispiel" becomes "Eva" and
    // "Maria Beispiel". Without a blank the whole text is the first name and the last name stays
    // empty.
    const qsizetype blank = full.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return { full, {} };
    return { full.left(blank), full.mid(blank + 1) };
}

// An empty text means the name fits; NameDialog::accept() relies on that. The shortest length is
// the same for both names, while the longest is passed in because it differs by field.
QString nameProblem(const QString& what, NameFit fit, std::int64_t longest)
{
    switch (fit) {
    case NameFit::Fits: return {};
    case NameFit::TooShort: return QStringLiteral("Der %1 ist zu kurz: Er soll mindestens %2 Buchstaben lang sein.").arg(what).arg(kShortestName);
    case NameFit::TooLong: return QStringLiteral("Der %1 ist zu lang: Er soll max. %2 Buchstaben lang sein.").arg(what).arg(longest);
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

} // namespace

NameDialog::NameDialog(const std::string& name, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Name korrigieren"));
    setObjectName(QStringLiteral("nameDialog"));
    const auto [first, last] = splitName(name);
    m_first = new QLineEdit(first, this);
    m_first->setObjectName(QStringLiteral("firstName"));
    m_last = new QLineEdit(last, this);
    m_last->setObjectName(QStringLiteral("lastName"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Vorname:"), m_first);
    form->addRow(QStringLiteral("&Nachname:"), m_last);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Goes to the override, so OK closes the dialog only after the names have been checked.
    connect(buttons, &QDialogButtonBox::accepted, this, &NameDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NameDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Bisher: %1").arg(qt(name)), this));
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_first->selectAll();
    m_first->setFocus();
}

// Trims exactly as accept() does, so the name handed out is made of the parts that were checked.
std::string NameDialog::name() const
{
    return participantName(m_first->text().trimmed().toStdString(), m_last->text().trimmed().toStdString());
}

// The first name is checked first and the last name only when that one fits, so one message
// appears at a time. Returning without QDialog::accept() keeps the dialog open with the text as
// typed.
void NameDialog::accept()
{
    const std::string first = m_first->text().trimmed().toStdString();
    const std::string last = m_last->text().trimmed().toStdString();
    QString problem = nameProblem(QStringLiteral("Vorname"), firstNameFit(first), kLongestFirstName);
    if (problem.isEmpty())
        problem = nameProblem(QStringLiteral("Nachname"), lastNameFit(last), kLongestLastName);
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), problem);
        return;
    }
    QDialog::accept();
}

DetailsDialog::DetailsDialog(const std::string& name, const Details& details, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Angaben ändern"));
    setObjectName(QStringLiteral("detailsDialog"));
    auto* form = new QFormLayout;
    // Indexed by detail, not by form row; an entry without a row in detailFields() stays null.
    m_fields.resize(kDetailCount, nullptr);
    for (const DetailField& field : detailFields()) {
        const std::int64_t value = details[static_cast<std::size_t>(field.Which)];
        QWidget* widget = nullptr;
        if (field.Options.empty()) {
            auto* spin = new QSpinBox(this);
            // As wide as the answer string's digits: a stored value out of the entry's range shows as
            // it is, and is refused on OK like a wrong one typed here.
            int highest = 1;
            for (std::size_t digit = 0; digit < detailRule(field.Which).Width; ++digit)
                highest *= 10;
            // A Width of 4 gives 10000 here and so a range of 0 to 9999. QSpinBox clamps to its
            // range, so the range has to be set before the value.
            spin->setRange(0, highest - 1);
            spin->setValue(static_cast<int>(value));
            widget = spin;
        } else {
            auto* choice = new QComboBox(this);
            for (const auto& [code, text] : field.Options)
                choice->addItem(text, code);
            // Searches by code, not by position. A stored value that matches no option gives index
            // -1, which leaves the box empty instead of showing a wrong answer.
            choice->setCurrentIndex(choice->findData(static_cast<int>(value)));
            widget = choice;
        }
        widget->setObjectName(QStringLiteral("detail%1").arg(static_cast<int>(field.Which)));
        m_fields[static_cast<std::size_t>(field.Which)] = widget;
        form->addRow(labelOf(field), widget);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &DetailsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DetailsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("%1\n\nDie Bewertungen der 38 Aussagen werden hier nicht gezeigt; "
                                           "sie lassen sich nur im Fragebogen neu eingeben.")
                                .arg(qt(name)),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Reads the widgets back by type: a number from a spin box, the option's code from a combo box. An
// empty combo box gives -1, which is the code of none of the options; a null entry in m_fields
// fails both casts and leaves 0.
Details DetailsDialog::details() const
{
    Details details {};
    for (std::size_t i = 0; i < kDetailCount; ++i) {
        if (auto* spin = qobject_cast<QSpinBox*>(m_fields[i]))
            details[i] = spin->value();
        else if (auto* choice = qobject_cast<QComboBox*>(m_fields[i]))
            details[i] = choice->currentIndex() < 0 ? -1 : choice->currentData().toInt();
    }
    return details;
}

// Shows the first refused detail only, puts the focus on it and stays open; the next one appears
// at the next OK.
void DetailsDialog::accept()
{
    const Details chosen = details();
    if (const std::optional<Detail> refused = firstRefusedDetail(chosen)) {
        // Points into the static table, so it outlives the loop.
        const DetailField* field = nullptr;
        for (const DetailField& candidate : detailFields())
            if (candidate.Which == *refused)
                field = &candidate;
        const std::int64_t low = detailRule(*refused).Low;
        // Gets all the chosen values, since the upper limit is worked out from them and not from
        // the detail alone.
        const std::int64_t high = detailHigh(*refused, chosen);
        QMessageBox::warning(this, windowTitle(),
                             field && !field->Options.empty()
                                 ? QStringLiteral("%1: Bitte eine Antwort wählen.").arg(labelOf(*field))
                                 : QStringLiteral("%1: Die Eingabe %2 ist nicht möglich (erlaubt: %3 bis %4).")
                                       .arg(field ? labelOf(*field) : QString())
                                       .arg(chosen[static_cast<std::size_t>(*refused)])
                                       .arg(low)
                                       .arg(high));
        m_fields[static_cast<std::size_t>(*refused)]->setFocus();
        return;
    }
    // Reached only when no detail was refused, so callers may use details() after Accepted without
    // checking again.
    QDialog::accept();
}

// Builds the widgets first, then connects them, then loads: reload() ends in showFiltered(), which
// uses the search field, the list, the count label and the buttons.
ParticipantsDialog::ParticipantsDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Teilnehmer verwalten"));
    setObjectName(QStringLiteral("participantsDialog"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Name suchen"));
    m_search->setClearButtonEnabled(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("participants"));
    m_list->setHeaderLabels({ QStringLiteral("Nr."), QStringLiteral("Name") });
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    auto* file = new QLabel(QStringLiteral("Datendatei: %1").arg(qt(DataFilePath)), this);
    file->setObjectName(QStringLiteral("dataFile"));
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    file->setWordWrap(true);

    // Kept as a member so that addParticipantAction() can append to it later. The stretch belongs
    // to the outer column, which keeps buttons added later directly below these.
    m_actions = new QVBoxLayout;
    auto add = [this](const QString& text, const char* name, void (ParticipantsDialog::*action)()) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so without this Enter in the search field
        // would press one of them.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        m_actions->addWidget(button);
        m_selectionButtons.push_back(button);
    };
    add(QStringLiteral("&Name korrigieren…"), "renameButton", &ParticipantsDialog::correctName);
    add(QStringLiteral("&Angaben ändern…"), "detailsButton", &ParticipantsDialog::changeDetails);
    add(QStringLiteral("&Entfernen…"), "removeButton", &ParticipantsDialog::removeSelected);
    auto* actionColumn = new QVBoxLayout;
    actionColumn->addLayout(m_actions);
    actionColumn->addStretch();

    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    close->button(QDialogButtonBox::Close)->setAutoDefault(false);
    // Close has the reject role, so its click arrives as rejected().
    connect(close, &QDialogButtonBox::rejected, this, &ParticipantsDialog::reject);

    auto* columns = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(m_search);
    listColumn->addWidget(m_list);
    listColumn->addWidget(m_count);
    columns->addLayout(listColumn, 1);
    columns->addLayout(actionColumn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file);
    layout->addLayout(columns);
    layout->addWidget(close);
    resize(560, 480);

    connect(m_search, &QLineEdit::textChanged, this, &ParticipantsDialog::showFiltered);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &ParticipantsDialog::updateButtons);
    // The lambda drops the item and column of the signal; changeDetails() goes by the selection.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { changeDetails(); });
    reload();
    m_search->setFocus();
}

// The new button joins m_selectionButtons and so is enabled and disabled like the built-in ones.
// The caller may set its object name through the returned pointer; the dialog owns the button.
QPushButton* ParticipantsDialog::addParticipantAction(const QString& text, std::function<void(const Participant&)> action)
{
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        if (const Participant* participant = selectedParticipant()) {
            // A copy, because the pointer leads into m_participants and would dangle if the action
            // itself caused a reload.
            const Participant chosen = *participant;
            action(chosen);
            reload();
        }
    });
    m_actions->addWidget(button);
    m_selectionButtons.push_back(button);
    // The constructor has already loaded the list, so the new button must be brought into line
    // with the present selection here.
    updateButtons();
    return button;
}

// Rebuilds every row, so pointers from selectedParticipant() and item pointers from before the
// call are no longer valid.
void ParticipantsDialog::reload()
{
    const Participant* selected = selectedParticipant();
    // Copied before m_participants is replaced, as selected points into it. The name identifies
    // the participant across the reload; the index may have moved when others were added or
    // removed.
    const std::string keep = selected ? selected->Name : std::string();
    refreshFromFile();
    m_participants = currentParticipants();
    m_list->clear();
    for (std::size_t i = 0; i < m_participants.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_list, { QString::number(i + 1), qt(m_participants[i].Name) });
        // The index into m_participants, from 0, whereas the column shows it from 1. It holds only
        // until the next reload.
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        if (!keep.empty() && m_participants[i].Name == keep)
            m_list->setCurrentItem(item);
    }
    // Applies the search text to the new rows and, when the kept name is gone or filtered out,
    // selects the first match instead.
    showFiltered();
}

// The pointer is valid until the next reload(). A selected row that the search has hidden counts
// as not selected, so no command can act on a participant who is out of sight.
const Participant* ParticipantsDialog::selectedParticipant() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    if (items.isEmpty() || items.front()->isHidden())
        return nullptr;
    const auto index = items.front()->data(0, Qt::UserRole).toULongLong();
    // Guards against an index that does not fit the present vector, since the rows and the vector
    // are replaced one after the other.
    return index < m_participants.size() ? &m_participants[index] : nullptr;
}

// Matches the search text anywhere in the name, ignoring case and blanks at either end; an empty
// search shows everyone. Hides rows rather than removing them, so their stored indexes stay right.
void ParticipantsDialog::showFiltered()
{
    const QString wanted = m_search->text().trimmed();
    int shown = 0;
    QTreeWidgetItem* firstShown = nullptr;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const bool match = wanted.isEmpty() || item->text(1).contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match) {
            ++shown;
            if (!firstShown)
                firstShown = item;
        }
    }
    // The first match is the one the buttons act on, unless one of the matches was chosen.
    if (!selectedParticipant() && firstShown)
        m_list->setCurrentItem(firstShown);
    else if (!firstShown)
        m_list->clearSelection();
    const auto total = static_cast<int>(m_participants.size());
    m_count->setText(wanted.isEmpty() ? QStringLiteral("%1 Teilnehmer gespeichert").arg(total)
                                      : QStringLiteral("%1 Teilnehmer gespeichert, %2 gefunden").arg(total).arg(shown));
    // Needed besides the selection signal: hiding or showing rows changes what
    // selectedParticipant() returns without changing the selection.
    updateButtons();
}

void ParticipantsDialog::updateButtons()
{
    const bool any = selectedParticipant() != nullptr;
    for (QPushButton* button : m_selectionButtons)
        button->setEnabled(any);
}

// The result travels as an int, so the header need not know ChangeResult; callers cast it and this
// casts it back. NotSaved returns true because the change has been made and only the writing
// failed. newName matters for NameTaken alone.
bool ParticipantsDialog::reportChange(const QString& title, int result, const std::string& reason, const QString& newName)
{
    switch (static_cast<ChangeResult>(result)) {
    case ChangeResult::Done:
        return true;
    case ChangeResult::NotStored:
        QMessageBox::information(this, title,
                                 QStringLiteral("Dieser Teilnehmer ist nicht mehr gespeichert: eine andere Station hat "
                                                "ihn inzwischen entfernt oder umbenannt."));
        return false;
    case ChangeResult::NameTaken:
        QMessageBox::information(this, title, QStringLiteral("Der Name „%1“ ist bereits gespeichert.").arg(newName));
        return false;
    case ChangeResult::NotSaved:
        QMessageBox::warning(this, title,
                             QStringLiteral("Die Änderung ist gemacht, aber die Daten konnten nicht gespeichert werden.\n\n"
                                            "Datei: %1\nGrund: %2\n\nSie wird beim nächsten Speichern und vor dem "
                                            "Programmende mitgesichert.")
                                 .arg(qt(DataFilePath), qt(reason)));
        return true;
    }
    // A number that matches no ChangeResult counts as not made.
    return false;
}

void ParticipantsDialog::correctName()
{
    const Participant* participant = selectedParticipant();
    if (!participant)
        return;
    // The old name is the key for the renaming and must be copied, as the pointer lasts only until
    // the next reload.
    const std::string old = participant->Name;
    NameDialog dialog(old, this);
    // An unchanged name is treated like Cancel, so no renaming is attempted.
    if (dialog.exec() != QDialog::Accepted || dialog.name() == old)
        return;
    const std::string corrected = dialog.name();
    const ChangeOutcome outcome = renameParticipant(old, corrected);
    reportChange(dialog.windowTitle(), static_cast<int>(outcome.Result), outcome.Reason, qt(corrected));
    // A search for the old name could hide the corrected one, so the filter goes before the list
    // is read again.
    m_search->clear();
    reload();
    // reload() looks for the old name, which a successful correction has removed, so the new one
    // is selected here. When the name was already taken, this selects the participant who has it.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->text(1) == qt(corrected))
            m_list->setCurrentItem(m_list->topLevelItem(i));
}

// Works on a copy of the participant as last loaded; the name finds the entry again when the
// change is made.
void ParticipantsDialog::changeDetails()
{
    const Participant* participant = selectedParticipant();
    if (!participant)
        return;
    const Participant chosen = *participant;
    DetailsDialog dialog(chosen.Name, detailsOf(chosen.Answers), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ChangeOutcome outcome = changeParticipantDetails(chosen.Name, dialog.details());
    reportChange(dialog.windowTitle(), static_cast<int>(outcome.Result), outcome.Reason);
    reload();
}

void ParticipantsDialog::removeSelected()
{
    const Participant* participant = selectedParticipant();
    if (!participant)
        return;
    const Participant chosen = *participant;
    const QString title = QStringLiteral("Teilnehmer entfernen");
    QMessageBox box(QMessageBox::Warning, title,
                    QStringLiteral("Soll „%1“ mit allen Antworten aus der Datendatei entfernt werden?").arg(qt(chosen.Name)),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("removeQuestion"));
    QPushButton* remove = box.addButton(QStringLiteral("&Entfernen"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    // Both Enter and Esc lead to keeping the participant; removal needs a deliberate choice.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    // Compares the button itself, because exec() returns no standard button value for buttons
    // added with a text of their own.
    if (box.clickedButton() != remove)
        return;
    const ChangeOutcome outcome = removeParticipant(chosen.Name);
    reportChange(title, static_cast<int>(outcome.Result), outcome.Reason);
    reload();
}

// Adds printing from outside the class, through addParticipantAction(). The lambda may hold dialog
// by reference because the button that owns it is the dialog's child.
void manageParticipantsWithDialog(QWidget* parent)
{
    ParticipantsDialog dialog(parent);
    dialog.addParticipantAction(QStringLiteral("&Karte drucken…"), [&dialog](const Participant& participant) {
              printParticipantCardWithDialog(&dialog, participant.Name);
          })->setObjectName(QStringLiteral("printCardButton"));
    dialog.exec();
}
