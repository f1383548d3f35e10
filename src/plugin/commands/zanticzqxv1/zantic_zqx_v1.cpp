#include "plugin/commands/zanticzqxv1/zantic_zqx_v1.h"

namespace vexa::plugin::commands::zanticzqxv1 {

std::string OutputFormat;
std::string JMESQuery;
ServiceCommandHelper Service;

std::unique_ptr<platform::cmdtree::Command> GetZanticZqxV1Command(utils::Utilities& utilities) {
  Service = ServiceCommandHelper{&utilities};

  auto group = std::make_unique<platform::cmdtree::Command>();
  group->use = "zantic [operation]";
  group->aliases = {"zqx"};
  group->shortHelp = "Quillon Zantic (ZQX) service";
  group->longHelp =
      "Natural Language Processing (NLP) service featuring a set of medical domain annotators for use in detecting "
      "entities and medical concepts from unstructured data. Multiple annotators may be invoked from a single "
      "request.";
  group->PersistentFlags().String(&OutputFormat, "output", "", "table",
                                  "Choose an output format - can be 'json', 'yaml', or 'table'.");
  group->PersistentFlags().String(&JMESQuery, "jmes_query", "j", "", "Provide a JMESPath query to customize output.");
  return group;
}

}  // namespace vexa::plugin::commands::zanticzqxv1
