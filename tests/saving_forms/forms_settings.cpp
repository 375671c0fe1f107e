// The settings and account forms: business profile, print settings, security PIN, every
// configurable list, team member (add, edit), the support chat's send and the sign-up page.
#include "core/json_read.h"
#include "core/json_write.h"
#include "saving_forms/saving_forms.h"
#include "screens/account/signup_screen.h"
#include "screens/settings/business_profile_screen.h"
#include "screens/settings/print_settings_screen.h"
#include "screens/settings/security_pin_settings_screen.h"
#include "screens/settings/settings_list_screen.h"
#include "screens/settings/users_screen.h"
#include "screens/support/support_chat_sheet.h"
#include "services/api_service.h"
#include "widgets/settings/settings_field_row.h"

namespace saving_forms {

namespace {

// Shows a settings page and waits for its first load.
template <typename Page>
Page* showSettingsPage(Row& r, Page* page, const QString& what) {
  // The spy is connected before the push, so a load that finishes while the page is still being
  // shown is recorded too. Connected afterwards, it could miss the only signal and wait for one
  // that has already gone by.
  QSignalSpy loaded(page, &Page::loadFinished);
  r.push(page);
  waitFor(loaded, what + QStringLiteral(" to load"));
  return page;
}

// Presses the page's save button and waits for the save to end.
template <typename Page>
void saveSettingsPage(Page* page, const QString& what) {
  // Same order as for loading: listen first, then press, so a save that ends within the press is
  // still seen. The signal only says that the save has ended; callers check the message and the
  // stored data to learn that it worked.
  QSignalSpy saved(page, &Page::saveFinished);
  Row::press(page, QStringLiteral("saveButton"));
  waitFor(saved, what + QStringLiteral(" to save"));
}

// Whether the shop lets an account sign in with a password (asked of the shop itself, so the
// program's own session stays as it is).
bool signsIn(Row& r, const QString& email, const QString& password) {
  // The request is built by hand and given straight to the shop, without ApiService, so no sign-in
  // made here can replace the session the pages are using.
  RecordedRequest request;
  request.method = "POST";
  request.target = "/api/login";
  request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  // toStdString gives UTF-8, so a password with an accented letter reaches the shop as the same
  // bytes the form is expected to send.
  request.body = json_write::writeBytes(Json{{"email", email.toStdString()}, {"password", password.toStdString()}});
  const auto reply = r.shop().handle(request);
  // No reply at all counts as a refused sign-in, just like any status other than 200.
  return reply && reply->status == 200;
}

// --- Business profile, print settings, PIN --------------------------------------------------

void businessProfile(Row& r) {
  auto* page = showSettingsPage(r, new BusinessProfileScreen(), QStringLiteral("the business profile"));
  // The form types no email, yet the body is expected to carry one. It is read from the shop
  // before the save, so the comparison is with the value held beforehand and not with whatever the
  // save left there.
  const QString loginEmail = json_read::textOf(r.shop().businessSettings(r.tenant()), "email");
  Row::type(page, QStringLiteral("businessNameField"), sample("business"));
  // The business name is typed in both kinds of row; the fields below go through r.opt and are
  // left blank in the empty row.
  Row::type(page, QStringLiteral("phoneField"), r.opt(QStringLiteral("042-35761234")));
  Row::type(page, QStringLiteral("addressField"), r.opt(sampleLines("address")));
  Row::type(page, QStringLiteral("notificationEmailField"), r.opt(QStringLiteral("alerts+shop@example.pk")));
  Row::type(page, QStringLiteral("recipientsField"), r.opt(QStringLiteral("owner@example.pk, accounts@example.pk")));
  Row::type(page, QStringLiteral("cutoffField"), r.opt(QStringLiteral("19:30")));
  Row::type(page, QStringLiteral("freeDaysField"), r.opt(QStringLiteral("2")));
  Row::type(page, QStringLiteral("savingsField"), r.opt(QStringLiteral("25.5")));
  saveSettingsPage(page, QStringLiteral("the business profile"));
  r.waitSnack(QStringLiteral("Saved"));

  // Blank fields do not all go out alike. In the empty row the cutoff falls back to 18:00, the
  // free days to 0 and the savings to 20.0; phone and address are sent as empty text, while the
  // notification email and the recipients are sent as null. The filled row expects numbers, so the
  // typed "25.5" must arrive as 25.5 and not as text.
  const Members sent{{"cutoff_time", r.either("19:30", "18:00")},
                     {"free_days_after_pickup", r.filled ? 2 : 0},
                     {"default_savings_percent", r.either(25.5, 20.0)},
                     {"business_name", sample("business").toStdString()},
                     {"phone", r.either("042-35761234", "")},
                     {"email", loginEmail.toStdString()},
                     {"notification_email", r.either("alerts+shop@example.pk", nullptr)},
                     {"additional_recipients", r.either("owner@example.pk, accounts@example.pk", nullptr)},
                     {"address", r.either(sampleLines("address").toStdString(), "")}};
  expectBody(r.onlyBody("POST", "/business-settings"), sent, QStringLiteral("the business profile"));
  expectStored(r.shop().businessSettings(r.tenant()), sent, QStringLiteral("the shop"));
}

// Saves four typed fields and checks that the settings the test leaves alone, such as paper size
// and margins, go out and come back with the values they had before the page was opened.
void printSettings(Row& r) {
  // Fetched before the page is shown, so these values cannot already reflect the save under test.
  const Json loaded = store_test::run(ApiService::fetchPrintSettings());
  auto* page = showSettingsPage(r, new PrintSettingsScreen(), QStringLiteral("the print settings"));
  Row::type(page, QStringLiteral("headerField"), r.opt(sample("header")));
  Row::type(page, QStringLiteral("footerField"), r.opt(sample("footer")));
  Row::type(page, QStringLiteral("termsField"), r.opt(sample("terms")));
  Row::type(page, QStringLiteral("copiesField"), r.opt(QStringLiteral("2")));
  saveSettingsPage(page, QStringLiteral("the print settings"));
  r.waitSnack(QStringLiteral("Print settings saved"));

  // Blank copies are expected as 1, not as null or 0, whereas a blank header, footer or terms text
  // is expected as null.
  Members sent{{"printer_type", loaded["printer_type"]},
               {"paper_size", loaded["paper_size"]},
               {"print_copies", r.filled ? 2 : 1},
               {"auto_print_receipt", loaded["auto_print_receipt"]},
               {"receipt_header", r.either(sample("header").toStdString(), nullptr)},
               {"receipt_footer", r.either(sample("footer").toStdString(), nullptr)},
               {"receipt_terms", r.either(sample("terms").toStdString(), nullptr)},
               {"show_logo_on_receipt", loaded["show_logo_on_receipt"]},
               {"show_qr_on_receipt", loaded["show_qr_on_receipt"]},
               {"thermal_font_size", loaded["thermal_font_size"]},
               {"print_padding", loaded["print_padding"]},
               {"a4_margin", loaded["a4_margin"]}};
  expectBody(r.onlyBody("POST", "/settings/print-settings"), sent, QStringLiteral("the print settings"));
  expectStored(store_test::run(ApiService::fetchPrintSettings()), sent, QStringLiteral("the shop"));
}

// Sets a PIN in the filled row and leaves it blank in the empty one. The PIN itself is not read
// back from the settings, so has_pin shows whether one exists and verifyPin shows that it is the
// one typed.
void securityPin(Row& r) {
  auto* page = showSettingsPage(r, new PasswordSettingsScreen(), QStringLiteral("the security settings"));
  Row::type(page, QStringLiteral("newPinField"), r.opt(QStringLiteral("4821")));
  Row::type(page, QStringLiteral("confirmPinField"), r.opt(QStringLiteral("4821")));
  saveSettingsPage(page, QStringLiteral("the security settings"));
  r.waitSnack(QStringLiteral("Security settings saved"));

  // The test touches none of these switches, but the page sends all five. Expecting false relies
  // on the row's shop starting with them off.
  Members sent;
  for (const char* key : {"require_password_for_delete", "require_password_for_edit", "require_password_for_reopen",
                          "require_password_for_return", "require_password_for_payment"}) {
    sent.emplace_back(key, false);
  }
  // A blank PIN must leave the member out of the body altogether, which differs from sending null
  // or empty text.
  sent.emplace_back("new_pin", r.either("4821", absent()));
  expectBody(r.onlyBody("POST", "/settings/password-settings"), sent, QStringLiteral("the security settings"));
  const Json stored = store_test::run(ApiService::fetchPasswordSettings());
  // In the empty row has_pin must be false, which also relies on the shop starting without a PIN.
  expectStored(stored, {{"has_pin", r.filled}}, QStringLiteral("the shop"));
  if (r.filled) {
    const Json verified = store_test::run(ApiService::verifyPin(QStringLiteral("4821")));
    expectStored(verified, {{"valid", true}}, QStringLiteral("the shop's PIN check"));
  }
}

// --- The configurable lists -----------------------------------------------------------------

// Renames the first entry of a list page (a filled row types a label, an empty row empties it),
// saves, and compares what was sent and what the shop answers afterwards with what was loaded.
void settingsList(Row& r, const settings_list::Config& config, const char* path) {
  auto* page = showSettingsPage(r, new SettingsListScreen(config), QStringLiteral("the list page"));
  // Taken as a separate value before anything is typed, so it keeps the labels as loaded and can
  // serve as the reference for both comparisons below.
  const settings_list::EditMap loaded = page->edits();
  // This has to come before first(), which may not be called on an empty list.
  if (loaded.order.isEmpty()) fail(QStringLiteral("the list page shows no entry"));
  const QString first = loaded.order.first();
  const QString label = r.opt(sample("label"));
  SettingsFieldRow* row = page->rowFor(first);
  if (!row) fail(QStringLiteral("no row for ") + first);
  Row::type(row, QStringLiteral("fieldLabel"), label);
  saveSettingsPage(page, QStringLiteral("the list page"));
  r.waitSnack(config.savedMessage);

  // Each entry goes out with its label (the first one as typed) and its flags as loaded.
  const auto check = [&](const Json& entries, bool keyed, const QString& what) {
    // The two shapes are an object with one member per entry key, and an array of entries. The
    // type is checked first because the size and the lookups below only make sense on the right
    // one.
    if (keyed ? !entries.is_object() : !entries.is_array()) fail(what + QStringLiteral(": no list"));
    // Equal counts together with the check of each loaded entry rule out extra entries as well as
    // lost ones.
    if (int(entries.size()) != loaded.order.size()) fail(what + QStringLiteral(": %1 entries").arg(entries.size()));
    for (int i = 0; i < loaded.order.size(); ++i) {
      const QString key = loaded.order[i];
      // In an array, entry i must be the one loaded at position i, so a changed order fails too.
      // In an object the lookup is by key and order plays no part.
      const Json& e = keyed ? entries[key.toStdString()] : entries[size_t(i)];
      // With three entries loaded, only entry 0 is expected with the typed label, which is empty
      // text in the empty row; entries 1 and 2 keep their loaded labels. The show flag is the
      // loaded one for all three.
      Members expected{{"label", (i == 0 ? label : loaded.value(key).label).toStdString()}, {"show", loaded.value(key).show}};
      // In an object the key is already the member's name, so only array entries are expected to
      // carry it inside.
      if (!keyed) expected.emplace_back("key", key.toStdString());
      expectBody(e, expected, what + QStringLiteral(" (%1)").arg(key), false);
    }
  };
  const Json body = r.onlyBody("POST", path);
  const Json reply = store_test::run(config.fetch());
  // The sidebar is sent as one flat object but answered as groups, each with its own items.
  // Merging the items first lets the same check serve both: groups of 2 and 3 items become one
  // object of 5. A key found in two groups would be kept once, with the later value.
  if (config.shape == settings_list::Shape::Sidebar) {
    check(body["modules"], true, QStringLiteral("the list page"));
    Json stored = Json::object();
    for (const Json& g : reply["groups"]) {
      for (const auto& [k, v] : g["items"].items()) stored[k] = v;
    }
    check(stored, true, QStringLiteral("the shop"));
  } else {
    // The other lists use the same member name, given by the config, in the body and in the reply.
    const std::string member = config.member.toStdString();
    check(body[member], false, QStringLiteral("the list page"));
    check(reply[member], false, QStringLiteral("the shop"));
  }
}

// One list page to test. The config is held as a function, not as a finished value, so building
// the table at start-up creates no config; each run of the form makes a fresh one. The path is
// where the save must be posted.
struct ListPage {
  const char* name;
  std::function<settings_list::Config()> config;
  const char* path;
};

// Adding a line here is enough to have a list tested, since settingsForms goes through the whole
// table. The five formFields entries post to the same path and differ in the first argument, so
// the path alone does not tell them apart.
const ListPage kListPages[] = {
    {"settings list: rental form fields", settings_list::rentalFormFields, "/settings/rental-form-fields"},
    {"settings list: return form fields", settings_list::returnFormFields, "/settings/return-form-fields"},
    {"settings list: payment form fields", settings_list::paymentFormFields, "/settings/payment-form-fields"},
    {"settings list: item form fields", [] { return settings_list::formFields(QStringLiteral("items"), QStringLiteral("Item Form Fields")); },
     "/settings/form-fields"},
    {"settings list: customer form fields",
     [] { return settings_list::formFields(QStringLiteral("customers"), QStringLiteral("Customer Form Fields")); }, "/settings/form-fields"},
    {"settings list: loader income fields",
     [] { return settings_list::formFields(QStringLiteral("loader_incomes"), QStringLiteral("Loader Income Fields")); },
     "/settings/form-fields"},
    {"settings list: partner payment fields",
     [] { return settings_list::formFields(QStringLiteral("partner_payments"), QStringLiteral("Partner Payment Fields")); },
     "/settings/form-fields"},
    {"settings list: purchase form fields",
     [] { return settings_list::formFields(QStringLiteral("purchases"), QStringLiteral("Purchase Form Fields")); }, "/settings/form-fields"},
    {"settings list: rental table columns", settings_list::rentalTableColumns, "/settings/rental-table-columns"},
    {"settings list: rental actions", settings_list::rentalActions, "/settings/rental-actions"},
    {"settings list: quick actions", settings_list::quickActions, "/settings/quick-actions"},
    {"settings list: dashboard cards", settings_list::dashboardCards, "/settings/dashboard-cards"},
    {"settings list: sidebar modules", settings_list::sidebarModules, "/settings/sidebar-modules"},
};

// --- Team members ---------------------------------------------------------------------------

void addMember(Row& r) {
  auto* list = new UsersScreen();
  auto* form = openFromList<UserFormScreen>(r, list, "addMemberButton", QStringLiteral("team member"));
  // The tenant number in the address keeps members added for different tenants from sharing an
  // email.
  const QString email = QStringLiteral("sara.khan%1@shop.test").arg(r.tenant());
  Row::type(form, QStringLiteral("userNameField"), sample("name"));
  Row::type(form, QStringLiteral("userEmailField"), email);
  // The outer spaces and the accented letter are deliberate: a password that was trimmed or
  // re-encoded on the way would differ in the body and fail the sign-in below.
  Row::type(form, QStringLiteral("userPasswordField"), QStringLiteral(" pass word\u00E9 "));
  saveIntoList(r, list, form, "userSaveButton", QStringLiteral("team member"));

  expectBody(r.onlyBody("POST", "/users"),
             {{"name", sample("name").toStdString()}, {"email", email.toStdString()}, {"password", " pass word\u00E9 "}},
             QStringLiteral("the team member form"));
  // The body shows only what was sent; signing in shows that the shop stored a password that
  // works.
  if (!signsIn(r, email, QStringLiteral(" pass word\u00E9 "))) fail(QStringLiteral("the new member cannot sign in"));
}

// Edits a member created directly in the shop, so the only request to the users path comes from
// the form. The form is given the id, name and email but no password; a blank password field
// therefore means "keep the old one".
void editMember(Row& r) {
  const auto member = r.shop().addUser(r.tenant(), QStringLiteral("Sara Khan"), QStringLiteral("sara%1@shop.test").arg(r.tenant()),
                                       QStringLiteral("secret123"));
  Json existing = Json::object();
  existing["id"] = member.userId;
  existing["name"] = "Sara Khan";
  existing["email"] = member.email.toStdString();
  auto* form = r.push(new UserFormScreen(existing));
  Row::type(form, QStringLiteral("userNameField"), sample("name"));
  Row::type(form, QStringLiteral("userPasswordField"), r.opt(QStringLiteral("n3w-secret")));
  Row::press(form, QStringLiteral("userSaveButton"));
  r.waitClosed(form, QStringLiteral("the team member form"));

  // The email is not typed here, but the form must send back the one it was given. A blank
  // password must be missing from the body, not sent as empty text.
  expectBody(r.onlyBody("PUT", "/users/" + QByteArray::number(member.userId)),
             {{"name", sample("name").toStdString()},
              {"email", member.email.toStdString()},
              {"password", r.either("n3w-secret", absent())}},
             QStringLiteral("the team member form"));
  // In the empty row the original secret123 must still work, which proves that saving a new name
  // did not disturb the password.
  if (!signsIn(r, member.email, r.filled ? QStringLiteral("n3w-secret") : QStringLiteral("secret123"))) {
    fail(QStringLiteral("the member's password is not the one expected"));
  }
  // The order of the requested fields sets the column numbers used below: id is column 0 and name
  // is column 1.
  const Records users = store_test::run(ApiService::fetchUsers({RecordField("id"), RecordField("name")}));
  bool renamed = false;
  // Id and name must match in the same record, so another user who happens to have the sample name
  // does not count.
  for (size_t i = 0; i < users->size(); ++i) renamed = renamed || (users->id(i, 0) == member.userId && users->text(i, 1) == sample("name"));
  if (!renamed) fail(QStringLiteral("the shop does not hold the member's new name"));
}

// --- Support chat, sign-up ------------------------------------------------------------------

void supportChat(Row& r) {
  auto showing = showSupportChat(r.top());
  auto* sheet = r.waitTop<SupportChatSheet>(QStringLiteral("the support chat"));
  // The sheet is created inside showSupportChat, so its load may already be over when the pointer
  // arrives. Polling the state works in either case, where a spy connected now could miss the
  // signal.
  waitUntil([&] { return !sheet->isLoading(); }, QStringLiteral("the support chat to load"));
  // Shift+Enter starts a new line; Enter alone would send.
  Row::type(sheet, QStringLiteral("supportChatInput"), r.opt(sampleLines("message")), {}, Qt::ShiftModifier);
  QSignalSpy sent(sheet, &SupportChatSheet::sendFinished);
  Row::press(sheet, QStringLiteral("supportChatSend"));
  if (!r.filled) {
    // Nothing to send: nothing goes out.
    QTest::qWait(300);
    // A request that must not happen gives no signal to wait for, hence the fixed pause above,
    // which gives a wrong send time to show up.
    if (!r.bodies("POST", "/settings/support/messages").isEmpty()) fail(QStringLiteral("an empty message was sent"));
    return;
  }
  waitFor(sent, QStringLiteral("the message to be sent"));
  expectBody(r.onlyBody("POST", "/settings/support/messages"), {{"message", sampleLines("message").toStdString()}},
             QStringLiteral("the support chat"));
  const Json stored = r.records("support_messages");
  // Checked before stored[0] is read, as there may be no record.
  if (stored.empty()) fail(QStringLiteral("the shop holds no message"));
  // The body is expected to hold only the message, so sender_type is something the shop adds when
  // it stores the record.
  expectStored(stored[0], {{"message", sampleLines("message").toStdString()}, {"sender_type", "tenant"}}, QStringLiteral("the shop"));
  // There is no further wait here: the input must already be empty once sendFinished has been
  // seen.
  if (Row::find<QWidget>(sheet, QStringLiteral("supportChatInput"))->property("plainText").toString() != QString()) {
    fail(QStringLiteral("the message stays in the input after it was sent"));
  }
}

// Creates a new account through the page, then proves it by signing in with the same email and
// password.
void signUp(Row& r) {
  // Static, so the count goes on across rows: the first run uses new.shop1, the next new.shop2. A
  // repeated address would belong to an account that already exists.
  static int accounts = 0;
  const QString email = QStringLiteral("new.shop%1@example.pk").arg(++accounts);
  auto* page = r.push(new SignupScreen());
  Row::type(page, QStringLiteral("signupBusiness"), sample("business"));
  Row::type(page, QStringLiteral("signupName"), QStringLiteral("Hamza Ali"));
  Row::type(page, QStringLiteral("signupEmail"), email);
  Row::type(page, QStringLiteral("signupPhone"), r.opt(QStringLiteral("0301-5550101")));
  Row::type(page, QStringLiteral("signupPassword"), QStringLiteral("secret123"));
  Row::type(page, QStringLiteral("signupConfirm"), QStringLiteral("secret123"));
  Row::press(page, QStringLiteral("createAccountButton"));
  r.waitClosed(page, QStringLiteral("the sign-up page"));
  r.waitSnack(QStringLiteral("Account created successfully!"));

  // A blank phone is expected as null here, whereas the business profile sends it as empty text.
  expectBody(r.onlyBody("POST", "/register"),
             {{"business_name", sample("business").toStdString()},
              {"name", "Hamza Ali"},
              {"email", email.toStdString()},
              {"phone", r.either("0301-5550101", nullptr)},
              {"password", "secret123"},
              {"password_confirmation", "secret123"}},
             QStringLiteral("the sign-up page"));
  if (!signsIn(r, email, QStringLiteral("secret123"))) fail(QStringLiteral("the new account cannot sign in"));
}

}  // namespace

// Lists the forms in the order they are returned: three single pages, one entry per line of
// kListPages, then the member, chat and sign-up forms.
std::vector<Form> settingsForms() {
  std::vector<Form> forms{
      {"business profile", businessProfile},
      {"print settings", printSettings},
      {"security PIN settings", securityPin},
  };
  for (const ListPage& l : kListPages) {
    // The entry is captured by value, and its config is built only when the form runs, not while
    // this list is being made.
    forms.push_back({l.name, [l](Row& r) { settingsList(r, l.config(), l.path); }});
  }
  // addMember uses neither r.opt nor r.filled, unlike the other forms here, so a filled and an
  // empty row would type the same things.
  forms.push_back({"team member (add)", addMember, false});
  forms.push_back({"team member (edit)", editMember});
  forms.push_back({"support chat send", supportChat});
  forms.push_back({"sign-up", signUp});
  return forms;
}

}  // namespace saving_forms
