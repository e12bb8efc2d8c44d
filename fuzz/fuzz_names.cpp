// Client text through the value readers and the name rules: any bytes must give a
// result (absent or a text), never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audit/values.hpp"
#include "entities/entity.hpp"
#include "entities/party.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    hj::Cell c{s};
    (void)hj::audit::num(c);
    (void)hj::audit::date(c);
    (void)hj::entities::is_entity(c);
    (void)hj::entities::entity_key(c);
    // A fresh resolver per input: its memo would otherwise grow with the corpus.
    static const hj::Json parties = hj::Json::parse(
        R"([{"name":"上海某丰新材料有限公司","aliases":["某丰"]},{"name":"甲乙（香港）有限公司","confirmed":false}])");
    const hj::entities::PartyResolver resolver(parties);
    (void)resolver.classify(s);
    return 0;
}
