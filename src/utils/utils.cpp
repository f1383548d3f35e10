#include "utils/utils.h"

#include "platform/os/exit.h"

namespace vexa::utils {

void Utils::Exit() { platform::os::ExitProcess(1); }

void Utils::HandleError(const std::optional<Error>& error, const std::string& message) {
  if (!error) return;
  ui_.Failed(message + ":\n" + error->message);
  Exit();
}

void Utils::HandleErrorMessageOnly(const std::optional<Error>& error, const std::string& message) {
  if (!error) return;
  ui_.Failed(message);
  Exit();
}

void Utils::Ok() { ui_.Ok(); }

void Utils::Say(const std::string& message) { ui_.Say(message); }

}  // namespace vexa::utils
