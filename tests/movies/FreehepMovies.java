import java.lang.reflect.Method;

// Runs FreeHEP's graphics test scenes, each twice in one Java process: once through its
// SWF driver (NAME.swf) and once through its image driver (NAME.png, the scene as Java2D
// draws it). One process for all of them saves a second of start-up per file.
// usage: java -cp <FreeHEP jars> FreehepMovies.java OUTDIR Shapes Colors ...
public class FreehepMovies {
    public static void main(String[] args) throws Exception {
        String out = args[0];
        for (int i = 1; i < args.length; i++) {
            String scene = args[i];
            Method main = Class.forName("org.freehep.graphicsio.test.Test" + scene)
                .getMethod("main", String[].class);
            String stem = out + "/" + scene.toLowerCase();
            main.invoke(null, (Object) new String[] {"org.freehep.graphicsio.swf.SWFGraphics2D", stem + ".swf"});
            main.invoke(null, (Object) new String[] {"org.freehep.graphicsio.ImageGraphics2D", "png", stem + ".png"});
        }
    }
}
