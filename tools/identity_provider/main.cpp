// Runs the development identity provider until interrupted, for trying the sign-in by hand.
// Usage: zarn-identity-provider FOLDER
// FOLDER receives the throwaway CA ("ca.pem"); point SSL_CERT_FILE at it in the program that signs in.

#include "identity_provider/IdentityProvider.h"
#include "identity_provider/ProviderCrypto.h"
#include "platform/startup_signals.h"

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  zarn::ignoreBrokenPipeSignal();
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  zarn::devtls::TlsFiles tls;
  std::string error;
  if (!zarn::devtls::createThrowawayCa(argv[1], tls, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  // Block the stop signals before any server thread exists, so that only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // A fresh secret per run: the demo holds no credential of its own.
  zarn::identity::ProviderAccount account;
  account.clientSecret = zarn::identity::randomHexToken();
  zarn::identity::IdentityProvider provider(tls, account);
  if (provider.port() == 0) {
    std::fprintf(stderr, "the provider could not start\n");
    return 1;
  }
  std::printf("identity provider on https://127.0.0.1:%d (authorization, token and userinfo)\n", provider.port());
  std::printf("CA certificate: %s\n", tls.caCertificate.c_str());
  std::printf("client id: %s\nclient secret: %s\n", account.clientId.c_str(), account.clientSecret.c_str());
  std::printf("account: %s <%s>\n", account.userName.c_str(), account.userEmail.c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  return 0;
}
