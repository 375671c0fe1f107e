/*
 * Declares one QObject whose private slots are the UI tests, with their bodies spread over several
 * source files. Qt Test finds the slots through the meta-object that Q_OBJECT asks for and runs
 * them in the order they are declared. A slot ending in _data is not run as a test: it fills the
 * table for the slot of the same name, which then runs once per row. There are no init or cleanup
 * slots here, so each test sets up the state it needs and puts shared state, such as the chosen
 * theme, back itself.
 */
#pragma once
#include <QObject>

#include "support/test_env.h"

class UiTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Navigator and routes (tst_navigator.cpp).
  void resultArrivesExactlyOnce_data();
  void resultArrivesExactlyOnce();
  void firstRouteIsNeverPopped();
  void routesBelowTheTopStayAlive();
  void popUntilFirstClosesEverythingAbove();
  void replaceAllLeavesOnlyTheNewRoute();
  void dismissalFollowsTheRoutesRules();
  void tabStaysInsideTheTopRoute();
  void openerTakesTheKeyboardBackOnceOn_data();
  void openerTakesTheKeyboardBackOnceOn();
  void menuAnswersTheChosenValue();
  void sheetIsDismissedByDraggingItDown();
  void overlayStaysAboveEveryRoute();
  void noInternetBadge();
  void noInternetBadgeWithoutANavigatorDoesNothing();

  // Messenger, pickers and the small widgets (tst_widgets.cpp).
  void snackBarsQueueAndOutlivePages();
  void datePicker();
  void datePickerStartsInsideItsRange_data();
  void datePickerStartsInsideItsRange();
  void dateRangePicker();
  void timePicker();
  void flowLayoutWraps_data();
  void flowLayoutWraps();
  void elidedLabelKeepsItsWholeText();
  void wrappedLabelHeightsFollowItsText();
  void appBarTitleIsCentredOnTheBar_data();
  void appBarTitleIsCentredOnTheBar();
  void pullToRefresh();
  void emptyAndErrorViews();

  // Shared screen helpers (tst_helpers.cpp).
  void loadSteps_data();
  void loadSteps();
  void closeActions_data();
  void closeActions();
  void desktopFormFrameWidth_data();
  void desktopFormFrameWidth();
  void drawingRoutines();
  void roundedShapesCopiedAsDrawn_data();
  void roundedShapesCopiedAsDrawn();
  void settingsToggleReportsAndShowsOnlyWhatItIsGiven();

  // Scroll areas, lists, menus and tab bars asked stale questions (tst_accessible_views.cpp).
  void staleQuestionsAreAnsweredSafely_data();
  void staleQuestionsAreAnsweredSafely();
  void viewCellsAreNumberedAsTheViewsReportThem();

  // Colour themes (tst_theme.cpp).
  void themeByKey_data();
  void themeByKey();
  void themeTable();
  void themeLoad_data();
  void themeLoad();
  void setThemeNotifiesOnceAndStores();
  void themeChangeRestylesWithoutRebuilding();
  void focusedButtonsShowARing();
  void themedStyleSheetsFollowTheTheme();
  // The bodies of this test and the next stand in tst_widgets.cpp, beside the other widget tests.
  void buttonSpinnerStandsBeforeTheText();
  void listViewLeavesRoomAndShowsItsEmptyView();
};
