#include "platform/connectivity.h"

#include <QNetworkInformation>

namespace {

class SystemConnectivity final : public Connectivity {
public:
  // The backend (a plugin, and a D-Bus round trip to the network manager) takes a good part of
  // start-up, so it is loaded when first asked: by the sync manager while the store opens when a
  // session's first pass follows, otherwise by the first pass.
  SystemConnectivity() = default;

  bool isOnline() const override {
    load();
    return online_;
  }

private:
  void load() const {
    if (loaded_) return;
    loaded_ = true;
    if (!QNetworkInformation::loadDefaultBackend() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
      return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return;
    auto* self = const_cast<SystemConnectivity*>(this);
    connect(info, &QNetworkInformation::reachabilityChanged, self,
            [self](QNetworkInformation::Reachability r) { self->update(toOnline(r)); });
    self->update(toOnline(info->reachability()));
  }

  void update(bool online) {
    if (online == online_) return;
    online_ = online;
    Q_EMIT onlineChanged(online);
  }

  static bool toOnline(QNetworkInformation::Reachability r) {
    return r != QNetworkInformation::Reachability::Disconnected;
  }

  mutable bool loaded_ = false;
  bool online_ = true;
};

}  // namespace

std::unique_ptr<Connectivity> createSystemConnectivity() { return std::make_unique<SystemConnectivity>(); }
