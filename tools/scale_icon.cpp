// Build tool: scales the square application icon down to one of the icon theme's smaller sizes.
// A size at or above the source's is refused: an icon scaled up only looks blurred, and the theme
// then falls back to scaling a smaller one itself.
//   scale_icon <source.png> <size> <output.png>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

int fail(const std::string& text) {
    std::fprintf(stderr, "scale_icon: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return fail("usage: scale_icon <source.png> <size> <output.png>");
    const char* source_path = argv[1];
    const int size = std::atoi(argv[2]);
    const char* output_path = argv[3];

    GError* raw_error = nullptr;
    Pixbuf source(gdk_pixbuf_new_from_file(source_path, &raw_error));
    Error error(raw_error);
    if (!source)
        return fail(std::string(source_path) + ": " + error->message);
    const int width = gdk_pixbuf_get_width(source.get());
    if (width != gdk_pixbuf_get_height(source.get()))
        return fail(std::string(source_path) + " is not square");
    if (size <= 0 || size >= width)
        return fail(std::string(argv[2]) + " is not a size below the source's " +
                    std::to_string(width));

    Pixbuf scaled(gdk_pixbuf_scale_simple(source.get(), size, size, GDK_INTERP_HYPER));
    if (!scaled)
        return fail("out of memory");
    if (!gdk_pixbuf_save(scaled.get(), output_path, "png", &raw_error, nullptr)) {
        error.reset(raw_error);
        return fail(std::string(output_path) + ": " + error->message);
    }
    return 0;
}
