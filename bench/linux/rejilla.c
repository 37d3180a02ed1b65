/* A GTK 3 window holding a grid of many small widgets, all on screen, for the snapshot
 * benchmark: labels and buttons in turn, each showing its number.
 *
 *   rejilla [N]     N widgets (2000 when not given), titled "Rejilla" */
#include <gtk/gtk.h>
#include <stdlib.h>

#define COLUMNAS 50

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const int n = argc == 2 ? atoi(argv[1]) : 2000;

    /* Small widgets, so that the whole grid fits on the benchmark's screen. */
    GtkCssProvider* estilo = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        estilo, "* { padding: 0; margin: 0; min-height: 0; min-width: 0; font-size: 7px; }", -1,
        NULL);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(estilo),
                                              GTK_STYLE_PROVIDER_PRIORITY_USER);

    GtkWidget* ventana = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(ventana), "Rejilla");
    gtk_window_move(GTK_WINDOW(ventana), 10, 10);
    g_signal_connect(ventana, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkGrid* rejilla = GTK_GRID(gtk_grid_new());
    gtk_grid_set_column_spacing(rejilla, 2);
    gtk_container_add(GTK_CONTAINER(ventana), GTK_WIDGET(rejilla));
    for (int i = 0; i < n; ++i) {
        char texto[16];
        snprintf(texto, sizeof texto, "%d", i);
        GtkWidget* w = i % 2 ? gtk_button_new_with_label(texto) : gtk_label_new(texto);
        gtk_grid_attach(rejilla, w, i % COLUMNAS, i / COLUMNAS, 1, 1);
    }
    gtk_widget_show_all(ventana);
    gtk_main();
    return 0;
}
