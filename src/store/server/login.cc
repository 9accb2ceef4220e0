// SPDX-License-Identifier: MIT
#include "store/server/login.h"

#include "runtime/exception.h"

namespace orvantis {

// Asks for a password through the prompt service and takes the time spent there out of the
// deadline, also when the prompt fails. A missing prompt service ends like a refusal: wiped
// password, exception.
void AskLoginOnce(const DataSource& source, const EngineServices& services, const std::string& user,
                  Deadline& deadline, Secret* password) {
  const auto asked = Deadline::Clock::now();
  bool answered = services.prompts != nullptr &&
                  services.prompts->AskLoginPassword(source.name, user, password);
  deadline.Pause(Deadline::Clock::now() - asked);
  if (!answered || password->empty()) {
    password->Wipe();
    throw EDatabaseError("Cannot connect to database '" + source.name + "'");
  }
}

}  // namespace orvantis
