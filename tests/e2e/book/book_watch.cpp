// Two things the book's end-to-end scripts need of the X server that the
// usual tools do not give:
//
//   book-watch close WINDOW
//       asks a window to close as a window manager does when the user
//       chooses Close (Alt+F4, a taskbar): a WM_DELETE_WINDOW message. On a
//       bare server nobody else would send it.
//
//   book-watch pixels SECONDS X Y [X Y ...]
//       reads the screen's pixels at the given points about once a
//       millisecond for SECONDS and prints a line whenever one of them
//       changes: the milliseconds since the start, then "r,g,b" for each
//       point. A picture that shows for a few milliseconds only, which no
//       screenshot tool catches, shows up here.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Point {
    int x;
    int y;
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

int Close(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) {
        std::fprintf(stderr, "book-watch: the server has no WM_PROTOCOLS atoms\n");
        return 1;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    if (xcb_generic_error_t* error = xcb_request_check(c, sent)) {
        std::fprintf(stderr, "book-watch: no window 0x%x (error %d)\n", window, error->error_code);
        std::free(error);
        return 1;
    }
    return 0;
}

// The pixel at a point of the root window as "r,g,b" (24-bit TrueColor, as
// Xvfb runs it), or "?" when the server gives nothing.
std::string PixelAt(xcb_connection_t* c, xcb_window_t root, Point p)
{
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), 1, 1,
                      ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(c, cookie, nullptr),
                                                                       &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < 3)
        return "?";
    const uint8_t* d = xcb_get_image_data(reply.get());
    return std::to_string(d[2]) + "," + std::to_string(d[1]) + "," + std::to_string(d[0]);
}

int Pixels(xcb_connection_t* c, xcb_window_t root, double seconds, const std::vector<Point>& points)
{
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    std::vector<std::string> last(points.size());
    while (clock::now() < end) {
        std::vector<std::string> now;
        for (const Point& p : points)
            now.push_back(PixelAt(c, root, p));
        if (now != last) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
            std::printf("%lld", static_cast<long long>(ms));
            for (const std::string& s : now)
                std::printf(" %s", s.c_str());
            std::printf("\n");
            std::fflush(stdout);
            last = std::move(now);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: book-watch close WINDOW\n       book-watch pixels SECONDS X Y [X Y ...]\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
        return Usage();
    const std::string verb = argv[1];
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "book-watch: no X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;

    int status = 0;
    if (verb == "close" && argc == 3) {
        status = Close(c, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)));
    } else if (verb == "pixels" && argc >= 5 && (argc - 3) % 2 == 0) {
        std::vector<Point> points;
        for (int i = 3; i + 1 < argc; i += 2)
            points.push_back({std::atoi(argv[i]), std::atoi(argv[i + 1])});
        status = Pixels(c, root, std::atof(argv[2]), points);
    } else {
        status = Usage();
    }
    xcb_disconnect(c);
    return status;
}
