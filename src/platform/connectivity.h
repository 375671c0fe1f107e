#pragma once
// Whether the machine has a network connection, and a signal when that changes. No connection
// means offline; when the state cannot be read the machine counts as online.
#include <QObject>

#include "platform/facility.h"

class Connectivity : public QObject, public Facility<Connectivity> {
  Q_OBJECT
public:
  using Facility<Connectivity>::instance;
  virtual bool isOnline() const = 0;

Q_SIGNALS:
  void onlineChanged(bool online);
};

// QNetworkInformation's reachability; online when no backend loads.
std::unique_ptr<Connectivity> createSystemConnectivity();

// A connectivity whose state tests set by hand.
class ManualConnectivity final : public Connectivity {
  Q_OBJECT
public:
  explicit ManualConnectivity(bool online = true) : online_(online) {}
  bool isOnline() const override { return online_; }
  void setOnline(bool online) {
    if (online_ == online) return;
    online_ = online;
    Q_EMIT onlineChanged(online);
  }

private:
  bool online_;
};
