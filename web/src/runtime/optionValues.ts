// React writes an <option>'s value as its attribute. preact/compat sets the value property
// only when it differs from what the option reports, and an option without the attribute
// reports its text: an option whose value equals its text would get no attribute at all.
// An upper-case name is no DOM property, so the runtime sets it as an attribute, and HTML
// attribute names are case-insensitive: the option gets its "value" attribute always.
import { options, type VNode } from "preact";

const OPTION_VALUE = "VALUE";

const nextVNodeHook = options.vnode;
options.vnode = (vnode: VNode) => {
  const props = vnode.props as { value?: unknown; [OPTION_VALUE]?: unknown };
  if (vnode.type === "option" && props.value != null) props[OPTION_VALUE] = props.value;
  nextVNodeHook?.(vnode);
};
