// The vistrane-track program: the command line in, the results to standard output, messages to
// standard error.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/track_tool.h"

int main(int argc, char** argv) {
    std::string out;
    std::string err;
    int status = vistrane::trackToolFailed;
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        status = vistrane::RunTrackTool(args, out, err);
    } catch (const std::exception& e) {
        // Out of memory for a huge track, most likely; the tool ends with a message, not an abort.
        err += std::string("vistrane-track: ") + e.what() + "\n";
        status = vistrane::trackToolFailed;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    if (std::fflush(stdout) != 0 && status == vistrane::trackToolDone) status = vistrane::trackToolFailed;
    return status;
}
