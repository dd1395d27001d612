// The applicant's data on the legalization tab: saved clauses, the document
// check and the electronic-ID import.
#include "app/main/main.h"
#include "app/widgets/Messages.h"
#include "applicant/DocumentCheck.h"
#include "applicant/EidImport.h"
#include "applicant/SavedClauses.h"
#include "base/AppError.h"
#include "base/DataDir.h"
#include "settings/SettingsStore.h"
#include "site/MakerSite.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTimer>

namespace {

// Blocks the combo's signals so a value set by code never reaches its change handlers; an index
// outside 0..count-1 becomes -1, so index 5 on a three-item list leaves nothing chosen.
void setIndexQuietly(QComboBox* combo, int index) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace

// The check starts against the built-in site, and Timer1Timer sets the base from the settings
// again before each run. Its finished signal ends in documentCheckFinished.
void TForm1::setUpApplicantData() {
    m_documentCheck = new DocumentCheck(MakerSite().secureBase(), this);
    m_documentCheck->setObjectName(QStringLiteral("NetHTTPClient1"));
    connect(m_documentCheck, &DocumentCheck::finished, this, &TForm1::documentCheckFinished);
}

void TForm1::setUpSavedClauseSearch() {
    // The search list lives in a model shared by the drop-down list and the
    // completer popup, which opens under the field while the clerk goes on typing.
    m_clauseModel =
        new QStringListModel({QStringLiteral("Zadejte alespoň tři písmena uložené doložky")}, this);
    {
        // Signals stay blocked while the model is attached, so the placeholder row is never taken
        // as a chosen clause and the field starts empty.
        const QSignalBlocker block(ComboBox14);
        ComboBox14->setModel(m_clauseModel);
        ComboBox14->setCurrentIndex(-1);
        ComboBox14->setEditText(QString());
    }
    m_clauseCompleter = new QCompleter(m_clauseModel, this);
    m_clauseCompleter->setObjectName(QStringLiteral("ComboBox14Completer"));
    // Unfiltered means the popup lists the whole model, which ComboBox14KeyUp has already narrowed
    // with SavedClauses::filter.
    m_clauseCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_clauseCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    // Rows of one height let a list of tens of thousands of names open at once.
    auto* popup = new QListView;
    popup->setUniformItemSizes(true);
    popup->setObjectName(QStringLiteral("ComboBox14Popup"));
    // setPopup hands the parentless view to the completer, which owns it from then on.
    m_clauseCompleter->setPopup(popup);
    if (auto* view = qobject_cast<QListView*>(ComboBox14->view()))
        view->setUniformItemSizes(true);
    ComboBox14->setCompleter(m_clauseCompleter);
    // Choosing a row in the popup puts its text in the field and fills the other fields from the
    // matching saved clause.
    connect(m_clauseCompleter, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) {
                ComboBox14->setEditText(text);
                ComboBox14Select();
            });
}

// Created on first use from the data folder's file. Loading its contents is left to
// loadSavedClauses.
SavedClauses& TForm1::savedClauses() {
    if (!m_savedClauses)
        m_savedClauses = std::make_unique<SavedClauses>(DataDir::savedClausesFile());
    return *m_savedClauses;
}

void TForm1::loadSavedClauses() {
    savedClauses().load();
}

// Each reader of the legalization widgets calls ensureClauseBox for that box first, as here. The
// applicant is the typed text, not a list choice.
LegalizationFields TForm1::legalizationFields() const {
    ensureClauseBox(ClauseKind::Legalization);
    LegalizationFields f;
    f.applicant = ComboBox14->currentText();
    f.signing = ComboBox5->currentIndex();
    f.addressKind = ComboBox6->currentIndex();
    f.man = RadioButton1->isChecked();
    f.address = Edit3->text();
    f.documentKind = ComboBox7->currentIndex();
    f.documentNumber = Edit4->text();
    return f;
}

void TForm1::ulozDolozkuLegalizace() {
    savedClauses().save(legalizationFields());
    showInfo(this, SavedClauses::kSavedMessage);
}

// Saving is refused only when CheckBox1 asks for it. refusalOfKind consults this only after the
// field checks pass.
std::optional<Refusal> TForm1::savingRefusal() const {
    if (!CheckBox1->isChecked())
        return std::nullopt;
    return SavedClauses::checkStorable(legalizationFields());
}

// Up and Down move through the open popup and must not refill it. With no saved clauses, the list
// keeps its placeholder row.
void TForm1::ComboBox14KeyUp(int key) {
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        return;
    ensureClauseBox(ClauseKind::Legalization);
    const SavedClauses& clauses = savedClauses();
    if (clauses.isEmpty())
        return;
    QLineEdit* line = ComboBox14->lineEdit();
    // Text and cursor are kept because setting a new list and clearing the index change the edit
    // text.
    const QString typed = line->text();
    const int cursor = line->cursorPosition();
    const QStringList found = clauses.filter(typed);
    {
        // Refilling the list must not replace what the clerk is typing.
        const QSignalBlocker block(ComboBox14);
        m_clauseModel->setStringList(found);
        ComboBox14->setCurrentIndex(-1);
        ComboBox14->setEditText(typed);
        line->setCursorPosition(cursor);
    }
    // No match closes a popup left open, and a hidden combo gets no popup. The empty prefix makes
    // the completer show every row of the refilled model.
    if (found.isEmpty()) {
        m_clauseCompleter->popup()->hide();
    } else if (ComboBox14->isVisible()) {
        m_clauseCompleter->setCompletionPrefix(QString());
        m_clauseCompleter->complete();
    }
}

void TForm1::ComboBox14Select() {
    ensureClauseBox(ClauseKind::Legalization);
    // The AppError that nastavDleSeznamuLegalizace throws for an entry with an error is raised
    // inside guarded.
    guarded(this, [this] { nastavDleSeznamuLegalizace(ComboBox14->currentText()); });
}

void TForm1::nastavDleSeznamuLegalizace(const QString& hledany) {
    ensureClauseBox(ClauseKind::Legalization);
    // Each matching entry is applied on top of the fields as they stand and written back without
    // change signals, so with two matches the second one's values are shown. An entry with an
    // error throws after its fields are written, which stops the loop.
    for (const SavedClauseEntry& entry : savedClauses().matching(hledany)) {
        LegalizationFields f = legalizationFields();
        entry.applyTo(f);
        setIndexQuietly(ComboBox5, f.signing);
        setIndexQuietly(ComboBox6, f.addressKind);
        (f.man ? RadioButton1 : RadioButton2)->setChecked(true);
        Edit3->setText(f.address);
        setIndexQuietly(ComboBox7, f.documentKind);
        Edit4->setText(f.documentNumber);
        if (!entry.error.isEmpty())
            throw AppError(entry.error);
        // Reads the index after the entry was applied, so the notice appears whenever the kind
        // then shown is the former driving licence kind.
        if (ComboBox7->currentIndex() == SavedClauses::kFormerDrivingLicenceKind)
            showInfo(this, SavedClauses::kFormerDrivingLicenceMessage);
    }
}

void TForm1::documentFieldChanged() {
    ensureClauseBox(ClauseKind::Legalization);
    // A check under way is dropped, and the field's colour goes back to the window's base colour
    // until a new result arrives.
    m_documentCheck->cancel();
    QPalette pal = Edit4->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    Edit4->setPalette(pal);
    Edit4->setToolTip(DocumentCheck::kEnterNumberHint);
    // Starting the timer again on each change pushes the check back until the changes pause.
    // Button8 stays off and the state reads as changed until documentCheckFinished; printClauses
    // asks about that state.
    Timer1->start();
    Button8->setEnabled(false);
    documentCheckState = DocumentCheck::kChangedState;
}

void TForm1::ComboBox7Change() {
    ensureClauseBox(ClauseKind::Legalization);
    // Index 1 cannot stay chosen: the list goes back to index 0 without a second change signal,
    // and the change is still handled.
    if (ComboBox7->currentIndex() == 1)
        setIndexQuietly(ComboBox7, 0);
    documentFieldChanged();
}

void TForm1::Edit1Change() {
    documentFieldChanged();
}
void TForm1::Edit4Change() {
    documentFieldChanged();
}

void TForm1::Timer1Timer() {
    ensureClauseBox(ClauseKind::Legalization);
    // The timer fires once per pause. makerSite falls back to the built-in site when the settings
    // cannot be read.
    Timer1->stop();
    m_documentCheck->setBaseUrl(makerSite().secureBase());
    m_documentCheck->start(ComboBox7->currentIndex(), Edit4->text(), Edit1->text());
}

void TForm1::documentCheckFinished(const DocumentCheckResult& result) {
    ensureClauseBox(ClauseKind::Legalization);
    // A failure turns Button8 into a retry. A result with no display leaves colour, hint and state
    // as documentFieldChanged set them. Button8 comes back on in every case.
    if (result.kind == DocumentCheckResult::Kind::Failure)
        Button8->setText(DocumentCheck::kRetryCaption);
    if (const auto display = result.display()) {
        QPalette pal = Edit4->palette();
        pal.setColor(QPalette::Base, display->colour);
        Edit4->setPalette(pal);
        Edit4->setToolTip(display->hint);
        documentCheckState = display->state;
    }
    Button8->setEnabled(true);
}

void TForm1::Button8Click() {
    ensureClauseBox(ClauseKind::Legalization);
    // An empty number never opens the result page; the field gets the focus instead.
    if (Edit4->text().isEmpty()) {
        showInfo(this, DocumentCheck::kNumberNeededMessage);
        Edit4->setFocus();
        return;
    }
    // A document kind with no type code sends an empty type.
    const QString type = DocumentCheck::typeCode(ComboBox7->currentIndex()).value_or(QString());
    QDesktopServices::openUrl(
        DocumentCheck::resultPageUrl(makerSite().secureBase(), Edit4->text(), Edit1->text(), type));
}

void TForm1::BitBtn1Click() {
    ensureClauseBox(ClauseKind::Legalization);
    std::optional<QString> text;
    // The clipboard is read only when it holds text; otherwise EidImport gets no text.
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(); data && data->hasText())
        text = QGuiApplication::clipboard()->text();
    LegalizationFields f = legalizationFields();
    const EidImport::Result r = EidImport::apply(text, f, makerSite().secureBase());
    // Only the parts the import set are written back, so fields it did not touch keep what the
    // clerk typed. Its message, when there is one, is shown last.
    if (r.applicantSet)
        ComboBox14->setEditText(f.applicant);
    if (r.addressSet) {
        setIndexQuietly(ComboBox6, f.addressKind);
        Edit3->setText(f.address);
    }
    if (r.sexSet)
        (f.man ? RadioButton1 : RadioButton2)->setChecked(true);
    if (r.documentSet) {
        setIndexQuietly(ComboBox7, f.documentKind);
        Edit4->setText(f.documentNumber);
    }
    if (!r.message.isEmpty())
        showInfo(this, r.message);
}
