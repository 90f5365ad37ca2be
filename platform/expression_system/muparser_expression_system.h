#pragma once

#include "platform/tools/expression_system.h"

namespace halvio {

// ExpressionSystem on muparser.
class MuparserExpressionSystem : public ExpressionSystem {
public:
    std::unique_ptr<Parser> createParser() override;
};

} // namespace halvio
