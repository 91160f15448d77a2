// The search site that no built-in engine reads: only an engine definition
// (examples/engines/) knows its pages. Served under /d1.
#pragma once

namespace httplib {
class Server;
}

namespace sitesim {

struct SimConfig;
void register_data_sites(httplib::Server& server, const SimConfig& config);

}  // namespace sitesim
