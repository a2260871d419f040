// The marketplace simulator as a program, for scripts and benchmarks that run the whole
// application against it: it prints its port and the path of the CA that its certificate
// chains to, one per line, then serves until standard input closes or it is told to end.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "support/marketplace_simulator.h"
#include "support/system/platform.h"
#include "support/test_certificates.h"

int main(int argc, char** argv) {
    // The CA goes where the caller says, or into the temporary folder.
    const std::filesystem::path ca =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::temp_directory_path() / "picmove-simulator-ca.pem";
    const auto authority = picmove::test::make_test_authority("picmove simulator CA");
    if (!picmove::test::write_text_file(ca, authority.ca_pem)) {
        std::cerr << "cannot write " << ca << '\n';
        return 1;
    }
    auto simulator = picmove::test::MarketplaceSimulator::start(authority.server);
    if (!simulator) {
        std::cerr << "cannot listen on 127.0.0.1\n";
        return 1;
    }
    simulator->set_folders({{"宝贝图片", "11"}, {"详情图片", "12"}});
    std::cout << simulator->port() << '\n' << ca.string() << std::endl;

    // SIGTERM ends the wait for standard input, and the simulator stops as the program returns.
    picmove::test::let_terminate_interrupt_reads();
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    }
    return 0;
}
