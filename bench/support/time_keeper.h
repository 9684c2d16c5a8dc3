#pragma once

// Every benchmark here ends by printing its times against its peers'. This
// reporter keeps each benchmark's times by the name it was registered under
// (without "/iterations:N/manual_time"): a benchmark with repetitions by the
// aggregate asked for, its median unless said otherwise, since the machine
// may be shared; one without repetitions by its single run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace marlowen::bench {

class TimeKeeper : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    using Pair = std::pair<std::string, std::string>;  // ours, peer

    explicit TimeKeeper(std::string aggregate = "median") : aggregate_(std::move(aggregate)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool kept = run.run_type == Run::RT_Aggregate ? run.aggregate_name == aggregate_
                                                                : run.repetitions <= 1;
            if (kept)
                times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const std::map<std::string, Times>& All() const { return times_; }
    bool Has(const std::string& name) const { return times_.count(name) != 0; }
    const Times& At(const std::string& name) const { return times_.at(name); }

    // A line per pair whose two sides both ran: ours / peer in real time and,
    // with `cpu`, in CPU time too (below 1.0: ours is faster). CPU time says
    // little of benchmarks that time themselves by hand.
    void PrintRatios(const std::vector<Pair>& pairs, bool cpu = true) const
    {
        std::size_t width = 4;
        for (const auto& [ours, peer] : pairs)
            width = std::max({width, ours.size(), peer.size()});
        const int w = static_cast<int>(width);
        std::printf("\nratio of times, ours / peer (the %s of repetitions; below 1.0: faster)\n", aggregate_.c_str());
        std::printf("  %-*s    %-*s %9s%s\n", w, "ours", w, "peer", "real time", cpu ? "  CPU time" : "");
        for (const auto& [ours, peer] : pairs) {
            // A side that failed (skipped with an error) reports no time:
            // it has no ratio, rather than one of 0.
            if (!Has(ours) || !Has(peer) || At(ours).real <= 0 || At(peer).real <= 0 || At(peer).cpu <= 0)
                continue;
            std::printf("  %-*s vs %-*s %9.3f", w, ours.c_str(), w, peer.c_str(), At(ours).real / At(peer).real);
            if (cpu)
                std::printf(" %9.3f", At(ours).cpu / At(peer).cpu);
            std::printf("\n");
        }
    }

private:
    std::string aggregate_;
    std::map<std::string, Times> times_;
};

}  // namespace marlowen::bench
