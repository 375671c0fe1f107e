#pragma once
// The data side of the configurable-list pages: reading a list reply into the page's edit map and
// building the save body back from it. A list page never adds, removes or reorders entries: the
// server's keys and order decide.
#include <QHash>
#include <QList>
#include <QString>

#include "core/json.h"

namespace settings_list {

// The values of one entry as the page holds them.
struct Entry {
  QString label;
  bool show = false;
  bool required = false;
  QString group;  // extra form fields only
};

// Entries by key, in the order their keys first came.
struct EditMap {
  QList<QString> order;
  QHash<QString, Entry> entries;

  bool contains(const QString& key) const { return entries.contains(key); }
  // Puts `entry` under `key`: a new key goes at the end, a known one keeps its place.
  void put(const QString& key, const Entry& entry);
  Entry& operator[](const QString& key) { return entries[key]; }
  const Entry value(const QString& key) const { return entries.value(key); }
  int size() const { return int(order.size()); }
};

// The key of an entry, as text.
QString keyOf(const Json& entry);

// A flag of an entry: on for JSON true, the number 1 or the text "true"; off otherwise (the
// reading the settings cache and every other settings page share).
bool readFlag(const Json& value);

// The list member of a reply: missing or null is an empty list; a member that is not a list, or
// an entry that is not an object, fails (AppError of kind Type: the page says "The server sent an
// unreadable reply", as for any reply of the wrong shape).
Json readList(const Json& reply, const char* member);

// The edit map of a list: label (the key when missing or null), show, required (when the list
// has the flag), group ("Other" when missing or null; extra form fields).
EditMap editMapFrom(const Json& list, bool withRequired, bool withGroup);

// The body list: one {key, label, show[, required]} per entry of `list`, in its order, with the
// edited values (an entry the map lacks is sent as received).
Json bodyFrom(const Json& list, const EditMap& edits, bool withRequired);
// The body list of the extra form fields: every key of the map, in its order, with required.
Json bodyFromMap(const EditMap& edits);

// --- Sidebar modules ---------------------------------------------------------------------------

struct ModuleGroup {
  QString name;
  QList<QString> keys;  // the group's module keys, in order
};

// The groups of a sidebar-modules reply (names by group, name, label, else "Modules") and the
// one edit map across them: a key in two groups takes the values of its last occurrence and
// keeps the place of its first. A `groups` that is not a list, or `items` that is not an
// object, fails (AppError of kind Type).
void readSidebar(const Json& reply, QList<ModuleGroup>& groups, EditMap& edits);
// {key: {label, show}} for every key of the map, in its order.
Json sidebarBody(const EditMap& edits);

}  // namespace settings_list
