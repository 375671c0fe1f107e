#pragma once
// A snapshot of the dashboard's last summary figures and of the first 30 rentals of its last list,
// kept in the preferences so that the dashboard can paint them at once when it opens, before the
// server answers.
//
// Preference keys: "dash_summary_v1" (the summary as JSON text), "dash_summary_ts_v1" (when it was
// written, milliseconds since 1970 UTC, read by nothing), "dash_rentals_v1" (a JSON array of
// rentals). Each value is stamped with the shop (tenant id) of the session that saved it
// ("dash_summary_tenant_v1", "dash_rentals_tenant_v1"), and is shown only to that shop: after
// another account signs in on this device, the loads answer null until that shop saves its own.
// Without a signed-in shop (no user, or a tenant id that is not a positive number) nothing is
// saved and the loads answer null.
//
// A sign-out leaves nothing of the shop's customers behind: the rentals (with their customers'
// names, phones and CNIC numbers) are removed, while the summary stays for the shop that saved it
// with its figures alone (a member that is a list, an object or a text that does not read as a
// number goes).
//
// None of the operations ever fails: a failed save leaves what was stored before, a stored text
// that is not JSON or of the wrong shape loads as null.
//
// The saves write on a worker thread (the JSON text made, and the settings file written and
// flushed to disk there, never on the window's thread), one at a time: of two saves of the
// summary (or of the rentals) the one asked for last is what stays, whichever ends first. A save
// asked for before a sign-out leaves what the sign-out leaves of it (nothing of the rentals, the
// summary's figures alone), however late it runs. The loads wait for the saves asked for before
// them, so a load answers what the last save stored.
#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"

class DashboardCache {
public:
  DashboardCache() = delete;

  // Keeps the summary (a DashboardSummary object) and the time of writing.
  static QCoro::Task<> saveSummary(Json summary);
  // Keeps the first 30 elements of the list (all of them when there are fewer).
  static QCoro::Task<> saveRentals(Json rentals);
  // The same for the first 30 records of a rentals list (services/rental_list.h), their JSON made
  // on the worker thread.
  static QCoro::Task<> saveRentalRecords(Records rentals);
  // The stored summary object, or null.
  static QCoro::Task<Json> loadSummary();
  // The stored list, or null.
  static QCoro::Task<Json> loadRentals();

  // Removes the stored rentals, and from a stored summary anything but its figures (sign-out).
  // Waits for a save being written at that moment (none asked for before it writes anything
  // the sign-out would have removed).
  static void forgetCustomers();
  // The members of a summary that are figures: numbers, texts that read as numbers, true, false
  // and null, in their order; null for anything but an object.
  static Json figuresOnly(const Json& summary);
};
