#pragma once

#include <utility>
#include <vector>

#include <sigc++/connection.h>

namespace scrivlet {

// The connections an object made to signals of objects that may outlive it, ended when it goes:
// a handler never runs on an object that is gone.
class Connections final {
public:
    Connections() = default;
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    ~Connections() { clear(); }

    Connections& operator+=(sigc::connection connection) {
        connections_.push_back(std::move(connection));
        return *this;
    }

    void clear() {
        for (auto& connection : connections_) {
            connection.disconnect();
        }
        connections_.clear();
    }

private:
    std::vector<sigc::connection> connections_;
};

} // namespace scrivlet
