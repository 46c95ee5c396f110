/*
 * Gives a registry one shared component for each standard block type, keyed by the type's name,
 * from which the component for a node is later looked up. The text-like types take a ready
 * configuration from a factory function, while the image and table configurations are built here.
 * Their callbacks capture nothing and read the node each time they are called, so one component
 * serves all blocks of its type.
 */
#include "kit/richtext/view/components/standard_components.h"

#include "kit/richtext/view/components/code_component.h"
#include "kit/richtext/view/components/divider_component.h"
#include "kit/richtext/view/components/image_component.h"
#include "kit/richtext/view/components/list_components.h"
#include "kit/richtext/view/components/table_component.h"
#include "kit/richtext/view/components/text_components.h"

namespace velumo::kit::richtext {

void registerStandardComponents(ComponentRegistry& registry)
{
    registry.add(QStringLiteral("paragraph"), std::make_shared<TextBlockComponent>(paragraphConfiguration()));
    registry.add(QStringLiteral("heading"), std::make_shared<TextBlockComponent>(headingConfiguration()));
    registry.add(QStringLiteral("quote"), std::make_shared<QuoteComponent>(quoteConfiguration()));
    // One class serves the three list types, told apart by its Kind. No checkbox is passed, so the
    // constructor receives the default CheckboxBuilder, 26 wide with an empty paint function.
    registry.add(QStringLiteral("bulleted_list"),
                 std::make_shared<ListComponent>(ListComponent::Kind::bulleted, listConfiguration(QStringLiteral("List"))));
    registry.add(QStringLiteral("numbered_list"),
                 std::make_shared<ListComponent>(ListComponent::Kind::numbered, listConfiguration(QStringLiteral("List"))));
    registry.add(QStringLiteral("todo_list"),
                 std::make_shared<ListComponent>(ListComponent::Kind::todo, listConfiguration(QStringLiteral("To-do"))));
    // The same flag goes to the component and to its configuration, so the two have to change
    // together.
    registry.add(QStringLiteral("code"), std::make_shared<CodeComponent>(false, codeConfiguration(false)));
    registry.add(QStringLiteral("raw"), std::make_shared<CodeComponent>(true, codeConfiguration(true)));
    registry.add(QStringLiteral("divider"), std::make_shared<DividerComponent>());
    BlockConfiguration imageConfiguration;
    imageConfiguration.padding = [](const Node&) { return QMarginsF(0, 6, 0, 6); };
    // A missing or unknown "align" falls through to left.
    imageConfiguration.alignment = [](const Node& node) -> Qt::Alignment {
        const QString align = node.attribute(QStringLiteral("align")).textOrEmpty();
        if (align == QLatin1String("center"))
            return Qt::AlignHCenter;
        return align == QLatin1String("right") ? Qt::AlignRight : Qt::AlignLeft;
    };
    registry.add(QStringLiteral("image"), std::make_shared<ImageComponent>(imageConfiguration));
    BlockConfiguration tableConfiguration;
    tableConfiguration.padding = [](const Node&) { return QMarginsF(0, 6, 0, 6); };
    registry.add(QStringLiteral("table"), std::make_shared<TableComponent>(tableConfiguration));
}

} // namespace velumo::kit::richtext
