// Saves through the real pages as a browser does: every form goes with the form token's cookie
// and field. Used by the crash test and the load test.
#pragma once

#include <string>

#include "test_client.h"

namespace pennrix::test {

class FormClient {
  public:
    explicit FormClient(int port);

    HttpReply get(const std::string& path) const;
    // Each call on a connection of its own; throws std::runtime_error when the server is gone.
    HttpReply post(const std::string& path, HeaderList fields) const;

  private:
    int m_port;
    std::string m_secret;
};

// A save the program acknowledged: it answered the POST with a redirect.
bool is_acknowledged(const HttpReply& reply);

}  // namespace pennrix::test
