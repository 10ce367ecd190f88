/*
 * Implements the single-instance handshake over a local socket. A second start sends "<message> 0"
 * and expects the message name back. The running instance's listener checks the prefix and the
 * parameter, passes 0 or 1 to its callback and echoes the name. Both sides build the same socket
 * path and message from the setup identifier.
 */
#include "Startup/SingleInstance.h"

#include "Platform/SystemPaths.h"

#include <functional>
#include <sys/un.h>

namespace OrvoStore {

std::string RegisteredMessageName(const std::string& idLicenza) { return "MSG_OrvoStore" + idLicenza; }

std::string SingleInstanceSocketPath(const std::string& idLicenza)
{
    const std::string folder = Platform::RuntimeFolder();
    std::string name = std::string(MainWindowClassPrefix) + idLicenza + ".sock";
    // Socket paths are short; a long runtime folder gets a name that still tells setups apart.
    if (folder.size() + name.size() >= sizeof(sockaddr_un::sun_path))
        name = "OrvoStore-" + std::to_string(std::hash<std::string>{}(idLicenza)) + ".sock";
    return folder + name;
}

bool BringRunningInstanceForward(const std::string& idLicenza, int timeoutMs)
{
    std::string answer;
    const std::string message = RegisteredMessageName(idLicenza);
    // A failed or timed-out request counts as no running instance.
    if (!Platform::LocalRequest(SingleInstanceSocketPath(idLicenza), message + " 0", answer, timeoutMs))
        return false;
    return answer == message;
}

bool TSingleInstanceListener::Start(const std::string& idLicenza, TOnMessage onMessage)
{
    const std::string message = RegisteredMessageName(idLicenza);
    return FServer.Listen(SingleInstanceSocketPath(idLicenza),
                          [message, onMessage](const std::string& request) -> std::string {
                              const std::string prefix = message + " ";
                              // A request that does not start with the exact message and a space
                              // gets an empty answer, which the caller treats as not found.
                              if (request.rfind(prefix, 0) != 0)
                                  return {};
                              const std::string param = request.substr(prefix.size());
                              // Only "0" or "1" is accepted; "01" or "2" is rejected without
                              // calling back.
                              if (param != "0" && param != "1")
                                  return {};
                              if (onMessage)
                                  onMessage(param == "0" ? 0 : 1);
                              return message;
                          });
}

} // namespace OrvoStore
