#include "platform/connectivity.h"

#include <QNetworkInformation>

namespace {

class SystemConnectivity final : public Connectivity {
public:
  SystemConnectivity() {
    if (!QNetworkInformation::loadDefaultBackend() &&
        !QNetworkInformation::load(QNetworkInformation::Feature::Reachability)) {
      return;
    }
    info_ = QNetworkInformation::instance();
    if (!info_ || !info_->supports(QNetworkInformation::Feature::Reachability)) {
      info_ = nullptr;
      return;
    }
    online_ = toOnline(info_->reachability());
    connect(info_, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability r) {
              const bool online = toOnline(r);
              if (online == online_) return;
              online_ = online;
              Q_EMIT onlineChanged(online);
            });
  }

  bool isOnline() const override { return online_; }

private:
  static bool toOnline(QNetworkInformation::Reachability r) {
    return r != QNetworkInformation::Reachability::Disconnected;
  }

  QNetworkInformation* info_ = nullptr;
  bool online_ = true;
};

}  // namespace

std::unique_ptr<Connectivity> createSystemConnectivity() { return std::make_unique<SystemConnectivity>(); }
