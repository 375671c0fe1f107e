// The settings controls: what each shows, what it reports, and that the switches show only what
// the page sets.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "settings_pages/pages_fixture.h"
#include "ui/spinner.h"
#include "widgets/settings/settings_action_bar.h"
#include "widgets/settings/settings_card.h"
#include "widgets/settings/settings_dropdown_row.h"
#include "widgets/settings/settings_field_row.h"
#include "widgets/settings/settings_info_box.h"
#include "widgets/settings/settings_text_row.h"
#include "widgets/settings/settings_toggle_row.h"

using namespace pages_test;

// Each slot builds its controls as local objects, hands them lambdas that append to local lists or
// counters, simulates input and compares those records with what the control shows. The records
// are declared before the control that captures them, so they outlive it. No server or sign-in is
// involved and the slots share no state. Qt Test runs the slots in the order they are declared,
// and a slot ending in _data supplies the rows for the slot of the same name.
class SettingsControlsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A missing count and a count of 0 are different cases: std::nullopt creates no
  // settingsCardCount label at all, while 0 shows a pill reading "0". Testing the count for truth
  // instead of presence would lose the second case.
  void cardShowsItsCountPillOnlyWhenGiven() {
    SettingsCard none(QStringLiteral("Receipt Design"), QStringLiteral("print"), std::nullopt, {});
    SettingsCard zero(QStringLiteral("Quick Actions"), QStringLiteral("bolt"), 0, {});
    SettingsCard three(QStringLiteral("Columns"), QStringLiteral("bolt"), 3, {new QLabel("a"), new QLabel("b")});
    QCOMPARE(none.countText(), QString());
    QVERIFY(!none.findChild<QLabel*>(QStringLiteral("settingsCardCount")));
    QCOMPARE(zero.countText(), QStringLiteral("0"));
    QCOMPARE(three.countText(), QStringLiteral("3"));
    QCOMPARE(three.title(), QStringLiteral("Columns"));
  }

  void toggleRowReportsTheNegationAndShowsWhatThePageSets() {
    QList<bool> reported;
    SettingsToggleRow row(QStringLiteral("Show Logo"), QStringLiteral("Display business logo on receipt"),
                          QStringLiteral("image"), false, [&](bool v) { reported << v; });
    // The row has to be on screen before the clicks, so that they land on a laid-out, visible
    // switch.
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, test_support::ceilingMs()));
    QCOMPARE(row.toggle()->accessibleName(), QStringLiteral("Show Logo"));
    // The row holds false, so the click reports true, the opposite of the held value, and the row
    // itself stays at false.
    QTest::mouseClick(row.toggle(), Qt::LeftButton);
    QCOMPARE(reported, QList<bool>{true});
    QVERIFY(!row.value());  // nothing changes until the page says so
    // This is the page's answer to the report. The next click then reports false, and the list of
    // exactly two entries also shows that setValue reports nothing itself.
    row.setValue(true);
    QTest::mouseClick(row.toggle(), Qt::LeftButton);
    QCOMPARE(reported, (QList<bool>{true, false}));
    QVERIFY(row.value());
  }

  void fieldRowReportsEditsAndKeepsTheCursorWhenEchoed() {
    QStringList labels;
    QList<bool> shown, required;
    // The first two flags are the starting states, shown and not required. The last one asks for
    // the required group, which brings the second switch.
    SettingsFieldRow row(QStringLiteral("badge"), QStringLiteral("CNIC"), true, false,
                         [&](const QString& t) { labels << t; }, [&](bool v) { shown << v; },
                         [&](bool v) { required << v; }, true);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, test_support::ceilingMs()));
    QCOMPARE(row.shownWord(), QStringLiteral("Shown"));
    QCOMPARE(row.requiredWord(), QStringLiteral("Optional"));

    // Typing reports the whole text; echoing it leaves the cursor where it was.
    row.labelField()->setFocus();
    // Position 2 in "CNIC" lies between N and I, so typing X gives "CNXIC" with the cursor at 3.
    // Setting a QLineEdit's text moves its cursor to the end, here 5, so setLabel must leave the
    // field alone when the text is already the same.
    row.labelField()->setCursorPosition(2);
    QTest::keyClicks(row.labelField(), QStringLiteral("X"));
    QCOMPARE(labels.last(), QStringLiteral("CNXIC"));
    row.setLabel(labels.last());
    QCOMPARE(row.labelField()->cursorPosition(), 3);
    // Emptied: an empty text is reported.
    row.labelField()->selectAll();
    // With everything selected, one Backspace empties the field in a single edit. QString()
    // compares equal to any empty string.
    QTest::keyClick(row.labelField(), Qt::Key_Backspace);
    QCOMPARE(labels.last(), QString());
    // A reload with another label shows it.
    row.setLabel(QStringLiteral("Identity card"));
    // This text differs from what the field holds, so setLabel has to replace it, unlike the echo
    // above.
    QCOMPARE(row.labelField()->text(), QStringLiteral("Identity card"));

    // The switches report and wait for the page.
    QTest::mouseClick(row.shownToggle(), Qt::LeftButton);
    // Each switch reports the opposite of its own state: shown goes from true to false, required
    // from false to true. The words change only after setShown and setRequired.
    QTest::mouseClick(row.requiredToggle(), Qt::LeftButton);
    QCOMPARE(shown, QList<bool>{false});
    QCOMPARE(required, QList<bool>{true});
    QCOMPARE(row.shownWord(), QStringLiteral("Shown"));
    row.setShown(false);
    row.setRequired(true);
    QCOMPARE(row.shownWord(), QStringLiteral("Hidden"));
    QCOMPARE(row.requiredWord(), QStringLiteral("Required"));

    // Without the required group there is no second switch.
    SettingsFieldRow plain(QStringLiteral("bolt"), QStringLiteral("Reports"), false, false, {}, {}, {}, false);
    // requiredToggle() returns null for a row built without the group, so callers must check it
    // before use. The empty callbacks are fine here because nothing is clicked.
    QVERIFY(!plain.requiredToggle());
    QCOMPARE(plain.shownWord(), QStringLiteral("Hidden"));
  }

  // "huge" is not among the options, so the row shows no choice instead of falling back to the
  // first one, and building it reports no pick.
  void dropdownShowsNoChoiceForAnUnknownValue() {
    QStringList picked;
    SettingsDropdownRow row(QStringLiteral("Font Size"), QStringLiteral("format_size"), QStringLiteral("huge"),
                            {QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large")},
                            [&](const QString& v) { picked << v; });
    QCOMPARE(row.shownValue(), QString());
    QVERIFY(picked.isEmpty());
    // QComboBox emits activated for a user's choice, so emitting it stands for a pick without
    // opening the popup. Index 2 is "large", which means the options sit in the given order with
    // no placeholder entry before them.
    Q_EMIT row.comboBox()->activated(2);
    QCOMPARE(picked, QStringList{QStringLiteral("large")});
    SettingsDropdownRow known(QStringLiteral("Paper Size"), QStringLiteral("print"), QStringLiteral("80mm"),
                              {QStringLiteral("58mm"), QStringLiteral("80mm")}, {});
    QCOMPARE(known.shownValue(), QStringLiteral("80mm"));
  }

  // The number after the hint is the line count: with 1 the field is a QLineEdit, and with 3 the
  // row keeps the line break in "a\nb".
  void textRowHoldsThePagesText() {
    SettingsTextRow one(QStringLiteral("Number of Copies"), QStringLiteral("copy"), QStringLiteral("2"),
                        QStringLiteral("1"), 1, SettingsTextRow::Keyboard::Number);
    SettingsTextRow three(QStringLiteral("Header"), QStringLiteral("notes"), QStringLiteral("a\nb"),
                          QStringLiteral("Business name, address, phone..."), 3);
    QCOMPARE(one.text(), QStringLiteral("2"));
    QVERIFY(qobject_cast<QLineEdit*>(one.field()));
    QCOMPARE(three.text(), QStringLiteral("a\nb"));
    three.setText(QStringLiteral("c"));
    QCOMPARE(three.text(), QStringLiteral("c"));
  }

  void actionBarStatesWhileSaving_data() {
    QTest::addColumn<bool>("withReset");
    QTest::newRow("with reset") << true;
    QTest::newRow("without reset") << false;
  }
  void actionBarStatesWhileSaving() {
    QFETCH(bool, withReset);
    int cancels = 0, resets = 0, saves = 0;
    // A null callback leaves the reset button out. The explicit std::function gives both branches
    // of the conditional a common type, which a lambda and nullptr lack.
    SettingsActionBar bar(false, [&] { ++cancels; }, withReset ? std::function<void()>([&] { ++resets; }) : nullptr,
                          [&] { ++saves; });
    bar.resize(800, 80);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar, test_support::ceilingMs()));
    QCOMPARE(bool(bar.resetButton()), withReset);
    QCOMPARE(bar.saveButton()->text(), QStringLiteral("Save Changes"));
    QVERIFY(!bar.findChild<ui::Spinner*>()->isVisible());
    QTest::mouseClick(bar.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(bar.saveButton(), Qt::LeftButton);
    if (withReset) QTest::mouseClick(bar.resetButton(), Qt::LeftButton);
    // Each click must reach its own callback exactly once; these counts are the baseline for the
    // saving state below.
    QCOMPARE(cancels, 1);
    QCOMPARE(saves, 1);
    QCOMPARE(resets, withReset ? 1 : 0);

    bar.setSaving(true);
    QCOMPARE(bar.saveButton()->text(), QStringLiteral("Saving..."));
    // The spinner exists in both states and only its visibility changes, which is why findChild
    // could also find it before saving began.
    QVERIFY(bar.findChild<ui::Spinner*>()->isVisible());
    QVERIFY(!bar.saveButton()->isEnabled());
    QVERIFY(!bar.cancelButton()->isEnabled());
    if (withReset) QVERIFY(!bar.resetButton()->isEnabled());
    // The buttons are disabled now, so the counters must stay at 1; otherwise a second save could
    // start while the first is running.
    QTest::mouseClick(bar.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(bar.saveButton(), Qt::LeftButton);
    bar.saveButton()->click();  // even a programmatic click does nothing while saving
    QCOMPARE(cancels, 1);
    QCOMPARE(saves, 1);

    bar.setSaving(false);
    QCOMPARE(bar.saveButton()->text(), QStringLiteral("Save Changes"));
    QVERIFY(bar.saveButton()->isEnabled());
  }

  void infoBoxShowsItsTexts() {
    SettingsInfoBox box(QStringLiteral("Print & Receipt Customization"), QStringLiteral("Choose printer type"),
                        QStringLiteral("print"), QColor(0x4F, 0x46, 0xE5));
    QCOMPARE(box.title(), QStringLiteral("Print & Receipt Customization"));
    QCOMPARE(box.text(), QStringLiteral("Choose printer type"));
  }
};

// qExec returns the number of failed tests, 0 when all pass, and main adds it to the totals of the
// other suites. The application object must already exist, because the slots create widgets.
int runSettingsControlsTests(int argc, char** argv) {
  SettingsControlsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_controls.moc"
