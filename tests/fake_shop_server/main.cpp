// fake-shop-server --port N [--seed demo] [--quiet]
// Serves the fake shop on 127.0.0.1. Prints its base address on the first line and, with the demo
// seed, the demo account on the second, then one line per request on standard error (method and
// path only: no query, no body).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "support/fake_shop.h"
#include "support/fake_shop_server.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("fake-shop-server"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "A stand-in for the Kestrelle shop server, keeping a small shop in memory (test tooling)."));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("Port on 127.0.0.1 to listen on; 0 picks a free one."),
                                      QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption seedOption(QStringLiteral("seed"),
                                      QStringLiteral("Start with a seeded shop; the only seed is \"demo\"."),
                                      QStringLiteral("name"));
  const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Do not log requests."));
  parser.addOptions({portOption, seedOption, quietOption});
  parser.process(app);

  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) {
    std::fprintf(stderr, "fake-shop-server: --port takes a number from 0 to 65535\n");
    return 2;
  }
  const QString seed = parser.value(seedOption);
  if (parser.isSet(seedOption) && seed != QStringLiteral("demo")) {
    std::fprintf(stderr, "fake-shop-server: unknown seed \"%s\" (the only seed is \"demo\")\n", qPrintable(seed));
    return 2;
  }

  test_support::FakeShop shop;
  if (seed == QStringLiteral("demo")) shop.seedDemo();

  test_support::FakeShopServer server;
  server.setRecording(false);
  const bool quiet = parser.isSet(quietOption);
  server.setHandler([&shop, quiet](const test_support::RecordedRequest& request) {
    std::optional<test_support::Reply> reply = shop.handle(request);
    if (!quiet) {
      std::fprintf(stderr, "%s %s -> %d\n", request.method.constData(), request.path().constData(),
                   reply ? reply->status : 404);
    }
    return reply;
  });
  if (!server.listen(quint16(port))) {
    std::fprintf(stderr, "fake-shop-server: cannot listen on 127.0.0.1:%u\n", port);
    return 1;
  }
  std::printf("Fake shop server: %s\n", qPrintable(server.baseUrl()));
  if (seed == QStringLiteral("demo")) {
    std::printf("Demo account: %s / %s\n", test_support::FakeShop::kDemoEmail, test_support::FakeShop::kDemoPassword);
  }
  std::fflush(stdout);
  return app.exec();
}
