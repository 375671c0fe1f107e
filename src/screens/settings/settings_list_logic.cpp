#include "screens/settings/settings_list_logic.h"

#include "core/app_error.h"
#include "core/json_read.h"

namespace settings_list {

void EditMap::put(const QString& key, const Entry& entry) {
  if (!entries.contains(key)) order.append(key);
  entries.insert(key, entry);
}

bool readFlag(const Json& value) { return json_read::isFlagOn(value); }

Json readList(const Json& reply, const char* member) {
  const Json& list = json_read::member(reply, member);
  if (list.is_null()) return Json::array();
  if (!list.is_array()) throw AppError::type(QStringLiteral("The reply's %1 is not a list").arg(QLatin1String(member)));
  for (const Json& entry : list) {
    if (!entry.is_object()) throw AppError::type(QStringLiteral("An entry of the reply's %1 is not an object").arg(QLatin1String(member)));
  }
  return list;
}

QString keyOf(const Json& entry) { return json_read::textForm(json_read::member(entry, "key")); }

namespace {

Entry listEntryFrom(const Json& e, const QString& key, bool withRequired, bool withGroup) {
  Entry out;
  out.label = json_read::textOf(e, "label", key);
  out.show = readFlag(json_read::member(e, "show"));
  if (withRequired) out.required = readFlag(json_read::member(e, "required"));
  if (withGroup) out.group = json_read::textOf(e, "group", QStringLiteral("Other"));
  return out;
}

Json listBodyEntry(const QString& key, const Entry& e, bool withRequired) {
  Json out = Json::object();
  out["key"] = key.toStdString();
  out["label"] = e.label.toStdString();
  out["show"] = e.show;
  if (withRequired) out["required"] = e.required;
  return out;
}
}  // namespace

EditMap editMapFrom(const Json& list, bool withRequired, bool withGroup) {
  EditMap map;
  for (const Json& e : list) {
    const QString key = keyOf(e);
    map.put(key, listEntryFrom(e, key, withRequired, withGroup));
  }
  return map;
}

Json bodyFrom(const Json& list, const EditMap& edits, bool withRequired) {
  Json out = Json::array();
  for (const Json& e : list) {
    const QString key = keyOf(e);
    const Entry entry = edits.contains(key) ? edits.value(key) : listEntryFrom(e, key, withRequired, false);
    out.push_back(listBodyEntry(key, entry, withRequired));
  }
  return out;
}

Json bodyFromMap(const EditMap& edits) {
  Json out = Json::array();
  for (const QString& key : edits.order) out.push_back(listBodyEntry(key, edits.value(key), true));
  return out;
}

void readSidebar(const Json& reply, QList<ModuleGroup>& groups, EditMap& edits) {
  groups.clear();
  edits = EditMap();
  const Json& list = json_read::member(reply, "groups");
  if (list.is_null()) return;
  if (!list.is_array()) throw AppError::type(QStringLiteral("The reply's groups is not a list"));
  for (const Json& g : list) {
    ModuleGroup group;
    QString name = QStringLiteral("Modules");
    for (const char* k : {"group", "name", "label"}) {
      const Json& v = json_read::member(g, k);
      if (!v.is_null()) {
        name = json_read::textForm(v);
        break;
      }
    }
    group.name = name;
    const Json& items = json_read::member(g, "items");
    if (!items.is_null() && !items.is_object()) throw AppError::type(QStringLiteral("A group's items is not an object"));
    if (items.is_object()) {
      for (const auto& [k, settings] : items.items()) {
        const QString key = QString::fromStdString(k);
        group.keys.append(key);
        Entry e;
        e.label = json_read::textOf(settings, "label", key);
        e.show = readFlag(json_read::member(settings, "show"));
        edits.put(key, e);
      }
    }
    groups.append(group);
  }
}

Json sidebarBody(const EditMap& edits) {
  Json out = Json::object();
  for (const QString& key : edits.order) {
    const Entry e = edits.value(key);
    Json m = Json::object();
    m["label"] = e.label.toStdString();
    m["show"] = e.show;
    out[key.toStdString()] = std::move(m);
  }
  return out;
}

}  // namespace settings_list
