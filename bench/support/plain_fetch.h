#pragma once
// The floor's transport: one GET over a plain blocking socket, as a small command-line client
// would make it (HTTP/1.1, no TLS, the body read whole by its Content-Length), with none of the
// program's network stack. The benchmarks' local servers speak plain HTTP on 127.0.0.1 and run on
// a thread of their own, so the calling thread may block.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUrl>

#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <simdjson.h>

namespace bench_floor {

// The reply's body with simdjson's padding behind it, or an empty string (and a line on stderr)
// when the server could not be reached or did not answer with a length.
inline simdjson::padded_string plainGet(const QUrl& url, const char* bearer = nullptr) {
  const auto fail = [](const char* why) {
    std::fprintf(stderr, "the floor's request failed: %s\n", why);
    return simdjson::padded_string();
  };
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return fail("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(url.port(80)));
  ::inet_pton(AF_INET, url.host().toLatin1().constData(), &address.sin_addr);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return fail("not connected");
  }
  std::string request = "GET " + url.path(QUrl::FullyEncoded).toStdString() + " HTTP/1.1\r\nHost: " +
                        url.host().toStdString() + "\r\nAccept: application/json\r\n";
  if (bearer) request += std::string("Authorization: Bearer ") + bearer + "\r\n";
  request += "Connection: close\r\n\r\n";
  for (size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ::close(fd);
      return fail("not sent");
    }
    sent += size_t(n);
  }
  // The head, then the body straight into the parser's padded buffer.
  std::string head;
  char chunk[65536];
  size_t headEnd = std::string::npos;
  while (headEnd == std::string::npos) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      ::close(fd);
      return fail("no head");
    }
    head.append(chunk, size_t(n));
    headEnd = head.find("\r\n\r\n");
  }
  const size_t lengthAt = head.find("Content-Length: ");
  if (lengthAt == std::string::npos || lengthAt > headEnd) {
    ::close(fd);
    return fail("no length");
  }
  const size_t length = std::strtoull(head.c_str() + lengthAt + 16, nullptr, 10);
  simdjson::padded_string body(length);
  const size_t already = std::min(length, head.size() - (headEnd + 4));
  std::memcpy(body.data(), head.data() + headEnd + 4, already);
  for (size_t got = already; got < length;) {
    const ssize_t n = ::recv(fd, body.data() + got, length - got, 0);
    if (n <= 0) {
      ::close(fd);
      return fail("cut short");
    }
    got += size_t(n);
  }
  ::close(fd);
  return body;
}

}  // namespace bench_floor
