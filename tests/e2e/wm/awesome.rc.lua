-- awesome with floating windows, focus that follows raising and
-- minimising, and no key bindings (so no Alt-Tab), no bar, no wallpaper.
local awful = require("awful")
require("awful.autofocus")
awful.layout.layouts = { awful.layout.suit.floating }
awful.screen.connect_for_each_screen(function(s)
    awful.tag({ "1" }, s, awful.layout.suit.floating)
end)
awful.rules.rules = {
    { rule = { }, properties = { focus = awful.client.focus.filter, raise = true } },
}
